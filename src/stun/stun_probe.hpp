#pragma once
// A series of Binding Requests to each server of a list, and the NAT verdict.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stun/stun_wire.hpp"
#include "util/result.hpp"

namespace vx::stun {

struct ServerResult {
  std::string label;
  std::string host;
  std::vector<double> samples;  // milliseconds
  std::optional<MappedAddress> mapped;
  std::uint32_t count = 0;
  // The first error response's text: the server answered, but not with an address.
  std::optional<std::string> error;
  // Why the server's name gave no address ("Could not resolve <name> within
  // 3 s"); such a server was never asked.
  std::optional<std::string> lookup_error;
  bool reachable() const { return !samples.empty(); }
  bool answered() const { return reachable() || error.has_value(); }
};

// All servers are probed from one shared socket per address family, so
// that an endpoint-independent NAT shows the same mapped port to each.
// `count` is clamped to 1..50. The names' lookup limit counts from `asked`.
// A server that could not be asked for want of descriptors makes the whole
// probe the system's error: its row would say it is unreachable.
Result<std::vector<ServerResult>> probe_servers(
    const std::vector<std::string>& servers, std::uint32_t count,
    std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now());

// "cone", "symmetric", "blocked" (no server answered at all) or "unknown".
std::string nat_verdict(const std::vector<ServerResult>& rows);
// Sum of |s[i] - s[i-1]|; callers pass at least two samples.
double stun_jitter(const std::vector<double>& samples);
// The host and the port of "host:port" or "[v6]:port"; nothing for a text
// of another form (its server is never asked).
std::optional<std::pair<std::string, std::string>> split_server(const std::string& text);
// Text before the last ':' (the whole text without one).
std::string server_label(const std::string& server);

}  // namespace vx::stun
