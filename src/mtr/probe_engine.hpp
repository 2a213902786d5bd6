#pragma once
// The traceroute probing engine: one round of ICMP, UDP or TCP probes with
// rising TTLs towards one target, over raw sockets (privileged) or over ping
// sockets and ordinary sockets with the error queue (unprivileged).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mtr/ip_addr.hpp"
#include "util/result.hpp"

namespace vx {

enum class ProbeProtocol { Icmp, Udp, Tcp };
enum class PrivilegeMode { Privileged, Unprivileged };

inline constexpr std::uint8_t kEngineMaxTtl = 254;

struct TraceConfig {
  IpAddr target;
  std::string interface_name;  // empty: the system chooses
  ProbeProtocol protocol = ProbeProtocol::Icmp;
  PrivilegeMode mode = PrivilegeMode::Privileged;
  std::uint16_t dest_port = 0;  // UDP and TCP
  std::uint8_t first_ttl = 1;
  unsigned max_ttl = 30;
  unsigned max_inflight = 24;
  unsigned packet_size = 84;
  std::uint16_t initial_sequence = 33434;
  std::chrono::milliseconds tcp_connect_timeout{1000};
  std::chrono::milliseconds grace{100};
  std::chrono::milliseconds min_round{400};
  std::chrono::milliseconds max_round{1000};
};

enum class ProbeState { NotSent, Skipped, Failed, Awaited, Complete };

using ProbeClock = std::chrono::steady_clock;

struct Probe {
  ProbeState state = ProbeState::NotSent;
  std::uint8_t ttl = 0;
  std::uint16_t sequence = 0;
  ProbeClock::time_point sent{};
  ProbeClock::time_point received{};
  std::optional<IpAddr> responder;
};

struct RoundResult {
  std::vector<Probe> probes;
  std::uint8_t largest_ttl = 0;
};

// Refuses, with a reason, a configuration the engine cannot run.
Result<void> check_trace_config(const TraceConfig& cfg);

// The round's largest TTL from its probes and the TTL the target answered at.
std::uint8_t round_largest_ttl(const std::vector<Probe>& probes, std::optional<std::uint8_t> target_ttl);

// Runs exactly one round; a failure has a readable text ("... (os error n)"
// for system errors).
Result<RoundResult> run_probe_round(const TraceConfig& cfg);

}  // namespace vx
