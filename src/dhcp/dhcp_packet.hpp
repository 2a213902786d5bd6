#pragma once
// DHCPDISCOVER building and DHCPOFFER reading.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/mac.hpp"

namespace vx {

std::vector<std::uint8_t> build_dhcp_discover(std::uint32_t xid, const MacAddress& mac);

struct DhcpOffer {
  std::string server_ip;
  std::optional<std::string> offered_ip, subnet, router;
  std::vector<std::string> dns;
  std::optional<std::uint32_t> lease_secs;
};

// An offer answering `xid`, or nullopt for anything else (other xid, not a
// reply, short, wrong cookie, not an OFFER). `sender` names the server when
// the offer carries no server identifier.
std::optional<DhcpOffer> parse_dhcp_offer(std::span<const std::uint8_t> d, std::uint32_t xid,
                                          const std::string& sender);

}  // namespace vx
