#pragma once
// One hop line of a traceroute program's output, as a record.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx {

struct TracerouteHop {
  std::uint32_t hop = 0;
  std::string hostname;
  std::string ip;
  std::vector<std::string> latencies;

  bool operator==(const TracerouteHop&) const = default;
};

// Parses a Linux or BSD traceroute hop line; nullopt for headers and notes.
std::optional<TracerouteHop> parse_hop_line(const std::string& line);

}  // namespace vx
