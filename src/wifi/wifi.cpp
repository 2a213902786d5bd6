#include "wifi/wifi.hpp"

#include "core/catalogue.hpp"
#include "util/command_error.hpp"
#include "wifi/network_json.hpp"

namespace vx {

namespace {

// A dual-band scan takes a few seconds; passive channels can take longer.
constexpr auto kScanWait = std::chrono::seconds(10);

Json wifi_scan(Invocation&) {
  Json out = Json::array();
  for (const auto& n : value_or_throw(nl80211_scan(kScanWait))) out.push_back(wifi_network_json(n));
  return out;
}

}  // namespace

void register_wifi_commands(Catalogue& c) { c.task("wifi_scan", wifi_scan); }

}  // namespace vx
