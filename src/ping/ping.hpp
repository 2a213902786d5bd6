#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.hpp"
#include "stream/state_slots.hpp"

namespace vx {

// The current ping run and its child program.
struct PingManager : StreamedChild {};

struct PingOptions {
  std::string host;
  std::optional<std::uint32_t> count;
  std::optional<std::uint32_t> packetSize;
};

// The ping program's arguments for a run: "-O", "-c" N, "-s" N, host.
std::vector<std::string> ping_arguments(const PingOptions& opts);

// The sequence number of a probe ping reports unanswered ("no answer yet
// for icmp_seq=N", printed with -O), or nullopt for any other line.
std::optional<std::uint32_t> parse_unanswered(const std::string& line);

// The round-trip time after "time=" or "time<" in ping's output, or nullopt.
std::optional<double> parse_ping_time(const std::string& output);

void register_ping_commands(Catalogue& c);

}  // namespace vx
