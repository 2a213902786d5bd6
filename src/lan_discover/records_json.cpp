/*
 * Turns a discovery row into a JSON object with four keys, where an absent address or details
 * becomes null.
 */
#include "lan_discover/records_json.hpp"

namespace vx {

Json lan_device_json(const LanDevice& d) {
  auto opt = [](const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); };
  Json j;
  j["source"] = d.source;
  j["name"] = d.name;
  j["address"] = opt(d.address);
  j["details"] = opt(d.details);
  return j;
}

}  // namespace vx
