#pragma once
// TCP connects that only time the handshake.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vx::health {

using Clock = std::chrono::steady_clock;

// Milliseconds since `start` as a float.
double elapsed_ms(Clock::time_point start);

// Resolves host:port and connects to the first of its addresses that
// answers (see connect_addresses), the lookup and the connect together
// within `timeout`, and closes at once; the duration of the connect, or
// nullopt.
std::optional<double> tcp_connect_ms(const std::string& host, std::uint16_t port,
                                     std::chrono::milliseconds timeout);

}  // namespace vx::health
