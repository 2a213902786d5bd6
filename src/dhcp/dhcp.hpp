#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.hpp"
#include "dhcp/dhcp_packet.hpp"
#include "util/result.hpp"

namespace vx {

struct ProbeInterface {
  std::string name;
  MacAddress mac{};
};
// The first up, non-loopback interface with a hardware address.
std::optional<ProbeInterface> probe_interface();
// Broadcasts one DHCPDISCOVER and collects one offer per server until the
// time-out, or the error text the probe shows.
Result<std::vector<DhcpOffer>> dhcp_discover_probe(std::chrono::milliseconds timeout);

void register_dhcp_commands(Catalogue& c);

}  // namespace vx
