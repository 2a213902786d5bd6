#pragma once
// Offers as rows of the DHCP answer.
#include "dhcp/dhcp_packet.hpp"
#include "util/json.hpp"

namespace vx {

Json dhcp_offer_json(const DhcpOffer& o);

}  // namespace vx
