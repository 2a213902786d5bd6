#pragma once
// TCP connects bounded by a deadline, for probes that only time the handshake.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <sys/socket.h>

#include "util/fd.hpp"
#include "util/result.hpp"

namespace vx::health {

using Clock = std::chrono::steady_clock;

// Milliseconds since `start` as a float.
double elapsed_ms(Clock::time_point start);

// A connected blocking socket. Fails with the os error, or with code
// kConnectTimedOut when the deadline passed first.
Result<UniqueFd> connect_until(const sockaddr* addr, socklen_t len, Clock::time_point deadline);

// Resolves host:port (first address only), connects within `timeout` and
// closes at once; the duration of the connect, or nullopt.
std::optional<double> tcp_connect_ms(const std::string& host, std::uint16_t port,
                                     std::chrono::milliseconds timeout);

}  // namespace vx::health
