#pragma once
// TCP reachability of a list of endpoints, each within 3 seconds.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace vx::vcheck {

struct Endpoint {
  std::string id, label, host;
  std::uint16_t port = 0;
  std::string proto;
};

constexpr std::size_t kMaxTargets = 64;
constexpr std::size_t kConcurrent = 32;

// Time to an established connection (resolution included), or nullopt
// when none was made within `limit`; the system's error when the connect
// could not be tried for want of descriptors (is_resource_error).
Result<std::optional<double>> connect_time_ms(const std::string& host, std::uint16_t port,
                                              std::chrono::milliseconds limit);

// Connect times in input order; at most kConcurrent connects at a time, and
// no more than descriptor_share allows. A shortage of descriptors is the
// call's error, never an unreachable endpoint.
Result<std::vector<std::optional<double>>> probe_reachability(
    const std::vector<Endpoint>& targets, std::chrono::milliseconds limit = std::chrono::seconds(3));

}  // namespace vx::vcheck
