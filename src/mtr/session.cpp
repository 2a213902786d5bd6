/*
 * Translates the options of a session into the configuration of a round, and the probes of a
 * finished round into samples for the hop statistics. Both directions are plain functions that
 * keep nothing between calls.
 */
#include "mtr/session.hpp"

#include <chrono>

namespace vx {

ProbeProtocol protocol_from_text(const std::optional<std::string>& text) {
  // The match is exact and case-sensitive, so absent, unknown or upper-case text all end as ICMP.
  if (text && *text == "udp") return ProbeProtocol::Udp;
  if (text && *text == "tcp") return ProbeProtocol::Tcp;
  return ProbeProtocol::Icmp;
}

TraceConfig round_config(const IpAddr& target, const MtrOptions& o) {
  TraceConfig c;
  c.target = target;
  c.protocol = protocol_from_text(o.protocol);
  c.mode = o.unprivileged.value_or(false) ? PrivilegeMode::Unprivileged : PrivilegeMode::Privileged;
  c.interface_name = o.interfaceName.value_or("");
  c.dest_port = c.protocol == ProbeProtocol::Udp   ? kUdpProbePort
                : c.protocol == ProbeProtocol::Tcp ? kTcpProbePort
                                                   : 0;
  unsigned max_ttl = o.maxTtl ? *o.maxTtl : 30;
  // A limit of 0 becomes 1.
  c.max_ttl = max_ttl < 1 ? 1 : max_ttl;
  return c;
}

RoundSamples samples_of_round(const RoundResult& round) {
  RoundSamples out;
  out.largest_ttl = round.largest_ttl;
  for (const auto& p : round.probes) {
    if (p.state == ProbeState::Awaited) {
      out.samples.push_back({std::nullopt, p.ttl, std::nullopt});
    } else if (p.state == ProbeState::Complete) {
      HopSample s{std::nullopt, p.ttl, p.responder};
      // If the receive stamp lies before the send stamp, the sample keeps its responder but has no
      // round-trip time.
      if (p.received >= p.sent)
        s.rtt_ms = std::chrono::duration<double, std::milli>(p.received - p.sent).count();
      out.samples.push_back(s);
    }
  }
  return out;
}

}  // namespace vx
