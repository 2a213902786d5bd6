/*
 * Shapes neighbour records and capture errors into the JSON objects that the discovery events
 * carry.
 */
#include "discovery/neighbor_json.hpp"

#include "util/text.hpp"

namespace vx {

Json neighbor_json(const Neighbor& n) {
  // An absent field becomes an explicit null, so its key is still present.
  auto opt = [](const auto& v) -> Json { return v ? Json(*v) : Json(nullptr); };
  Json j = Json::object();
  j["protocol"] = n.protocol;
  j["deviceId"] = opt(n.deviceId);
  j["portId"] = opt(n.portId);
  j["platform"] = opt(n.platform);
  j["software"] = opt(n.software);
  j["vlan"] = opt(n.vlan);
  j["capabilities"] = n.capabilities;
  j["mgmtAddress"] = opt(n.mgmtAddress);
  j["portDescription"] = opt(n.portDescription);
  j["sourceMac"] = n.sourceMac;
  j["ttl"] = opt(n.ttl);
  return j;
}

Json discovery_error_payload(const std::string& message, bool flag) {
  bool need = flag;
  // Without the flag the text decides: first by lower-cased words, then by OS error number, so
  // "Operation not permitted (os error 1)" matches both ways.
  if (!need) {
    std::string lower = to_lower_ascii(message);
    for (const char* k : {"permission", "denied", "not permitted", "operation not", "bpf"})
      need = need || lower.find(k) != std::string::npos;
    for (const char* k : {"(os error 1)", "(os error 2)", "(os error 13)"})
      need = need || message.find(k) != std::string::npos;
  }
  Json j = Json::object();
  j["message"] = message;
  j["needsPrivilege"] = need;
  return j;
}

}  // namespace vx
