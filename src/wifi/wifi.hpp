#pragma once
// Wi-Fi networks in range: the report parser of the other platform's
// profiler program, and the Linux source of the same rows (nl80211).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace vx {

class Catalogue;
void register_wifi_commands(Catalogue& c);

struct WifiNetwork {
  std::string ssid;
  std::optional<std::string> bssid;
  std::optional<std::string> channel;
  std::optional<std::int32_t> signal;
  std::optional<std::string> security;
  std::optional<std::string> band;
};

Json wifi_network_json(const WifiNetwork& n);
// "2.4 GHz", "5 GHz", "6 GHz" or nothing, from a channel text.
std::optional<std::string> band_of_channel(const std::string& channel);
// The networks of a "system_profiler SPAirPortDataType" report, in order.
std::vector<WifiNetwork> parse_profiler_report(const std::string& report);

// One BSS as nl80211 reports it.
struct BssRecord {
  std::uint8_t bssid[6] = {};
  std::uint32_t freq_mhz = 0;
  std::optional<std::int32_t> signal_mbm;
  std::uint16_t capability = 0;
  bool associated = false;
  std::string ies;  // information elements
};
WifiNetwork network_from_bss(const BssRecord& b);
// "6 (2GHz)", "149 (5GHz)", "37 (6GHz)"; empty for an unknown frequency.
std::string channel_text(std::uint32_t freq_mhz);
std::string security_of(const std::string& ies, std::uint16_t capability);

// Scan results of every wireless interface, the joined networks first.
// Throws CommandError when nl80211 cannot be queried.
std::vector<WifiNetwork> nl80211_scan();

}  // namespace vx
