/*
 * Copies an interface record into a JSON object; an absent description or mac becomes null, so
 * each key is present.
 */
#include "sysio/interface_json.hpp"

namespace vx {

Json interface_json(const InterfaceInfo& i) {
  Json j = Json::object();
  j["name"] = i.name;
  j["description"] = i.description ? Json(*i.description) : Json(nullptr);
  j["ipv4"] = i.ipv4;
  j["ipv6"] = i.ipv6;
  j["mac"] = i.mac ? Json(*i.mac) : Json(nullptr);
  j["is_up"] = i.is_up;
  j["is_loopback"] = i.is_loopback;
  return j;
}

}  // namespace vx
