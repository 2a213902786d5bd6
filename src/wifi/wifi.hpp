#pragma once
// Wi-Fi networks in range, from nl80211 scan records.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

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

// "2.4 GHz", "5 GHz", "6 GHz" or nothing, from a channel text.
std::optional<std::string> band_of_channel(const std::string& channel);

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
// Channel width in MHz ("20", "40", "80", "160", "80+80") from the HT, VHT
// and HE operation elements; nothing when the record carries no elements.
std::optional<std::string> channel_width_of(const std::string& ies, std::uint32_t freq_mhz);
// One BSS from a recorded nl80211 NEW_SCAN_RESULTS message (netlink header
// included); nothing when the message holds no usable BSS.
std::optional<BssRecord> parse_scan_message(const std::uint8_t* data, std::size_t len);

// The error of a scan on a machine with no wireless interface (or no
// wireless driver), which the page tells apart from an empty scan.
inline constexpr const char* kNoWifiAdapter = "No Wi-Fi adapter found";

// Scan results of every wireless interface, the joined networks first, after
// asking for a fresh scan where that is allowed (waiting at most `wait`).
// kNoWifiAdapter without wireless support or interfaces; an error when
// netlink itself fails.
Result<std::vector<WifiNetwork>> nl80211_scan(std::chrono::milliseconds wait);

// Asks NetworkManager, when it runs, to scan on each named interface; the
// names it accepted.
std::vector<std::string> request_scan_networkmanager(const std::vector<std::string>& interfaces);

}  // namespace vx
