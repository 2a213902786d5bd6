/*
 * Turns a parsed offer into a JSON object with a fixed set of keys: a missing value becomes null,
 * missing DNS servers an empty array.
 */
#include "dhcp/dhcp_offer_json.hpp"

namespace vx {

Json dhcp_offer_json(const DhcpOffer& o) {
  auto opt = [](const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); };
  Json j;
  j["serverIp"] = o.server_ip;
  j["offeredIp"] = opt(o.offered_ip);
  j["subnet"] = opt(o.subnet);
  j["router"] = opt(o.router);
  j["dns"] = o.dns;
  j["leaseSecs"] = o.lease_secs ? Json(*o.lease_secs) : Json(nullptr);
  return j;
}

}  // namespace vx
