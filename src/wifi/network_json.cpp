/*
 * Turns one network record into a JSON object that has the same six keys every time, with null for
 * an absent optional detail.
 */
#include "wifi/network_json.hpp"

namespace vx {

Json wifi_network_json(const WifiNetwork& n) {
  auto opt = [](const auto& v) -> Json { return v ? Json(*v) : Json(nullptr); };
  Json j = Json::object();
  j["ssid"] = n.ssid;
  j["bssid"] = opt(n.bssid);
  j["channel"] = opt(n.channel);
  j["signal"] = opt(n.signal);
  j["security"] = opt(n.security);
  j["band"] = opt(n.band);
  return j;
}

}  // namespace vx
