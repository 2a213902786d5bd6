#pragma once
// The pieces of an MTR session that need no sockets: options, the engine
// configuration of each round and round samples.
#include <cstdint>
#include <optional>
#include <string>

#include "mtr/hop_stats.hpp"
#include "mtr/probe_engine.hpp"

namespace vx {

inline constexpr std::uint16_t kUdpProbePort = 33434;
// TCP probes knock on the web port: the one firewalls most often let through.
inline constexpr std::uint16_t kTcpProbePort = 80;

struct MtrOptions {
  std::optional<std::string> protocol;
  std::optional<std::uint8_t> maxTtl;
  std::optional<bool> unprivileged;
  std::optional<bool> preferIpv6;
  std::optional<std::string> interfaceName;
};

ProbeProtocol protocol_from_text(const std::optional<std::string>& text);
TraceConfig round_config(const IpAddr& target, const MtrOptions& o);
RoundSamples samples_of_round(const RoundResult& round);

}  // namespace vx
