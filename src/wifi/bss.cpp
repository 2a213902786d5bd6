// Rows from nl80211 scan records.
#include <fmt/format.h>

#include "wifi/wifi.hpp"

namespace vx {

namespace {

// Information element `id`, or nullopt (vendor elements need `oui_type`).
std::optional<std::string> element(const std::string& ies, unsigned id, const char* vendor_prefix = nullptr) {
  std::size_t pos = 0;
  while (pos + 2 <= ies.size()) {
    unsigned eid = static_cast<unsigned char>(ies[pos]);
    std::size_t len = static_cast<unsigned char>(ies[pos + 1]);
    if (pos + 2 + len > ies.size()) break;
    std::string body = ies.substr(pos + 2, len);
    pos += 2 + len;
    if (eid != id) continue;
    if (vendor_prefix && body.compare(0, 4, vendor_prefix, 4) != 0) continue;
    return body;
  }
  return std::nullopt;
}

// The key management suites of an RSN element.
std::vector<unsigned> rsn_akms(const std::string& rsn) {
  std::vector<unsigned> out;
  // version(2) group cipher(4) pairwise count(2) + 4n, akm count(2) + 4m
  if (rsn.size() < 8) return out;
  std::size_t pairwise = static_cast<unsigned char>(rsn[6]) | static_cast<unsigned char>(rsn[7]) << 8;
  std::size_t pos = 8 + 4 * pairwise;
  if (pos + 2 > rsn.size()) return out;
  std::size_t count = static_cast<unsigned char>(rsn[pos]) | static_cast<unsigned char>(rsn[pos + 1]) << 8;
  pos += 2;
  for (std::size_t i = 0; i < count && pos + 4 <= rsn.size(); ++i, pos += 4)
    if (rsn.compare(pos, 3, "\x00\x0f\xac", 3) == 0) out.push_back(static_cast<unsigned char>(rsn[pos + 3]));
  return out;
}

}  // namespace

std::string channel_text(std::uint32_t f) {
  if (f == 2484) return "14 (2GHz)";
  if (f >= 2412 && f <= 2472) return fmt::format("{} (2GHz)", (f - 2407) / 5);
  if (f == 5935) return "2 (6GHz)";
  if (f >= 5955 && f <= 7115) return fmt::format("{} (6GHz)", (f - 5950) / 5);
  if (f >= 5150 && f <= 5925) return fmt::format("{} (5GHz)", (f - 5000) / 5);
  return "";
}

std::string security_of(const std::string& ies, std::uint16_t capability) {
  if (auto rsn = element(ies, 48)) {
    auto akms = rsn_akms(*rsn);
    auto has = [&](unsigned a) { return std::find(akms.begin(), akms.end(), a) != akms.end(); };
    if (has(8) || has(24)) return has(2) ? "WPA2/WPA3 Personal" : "WPA3 Personal";
    if (has(1) || has(5) || has(12)) return "WPA2 Enterprise";
    return "WPA2 Personal";
  }
  if (element(ies, 221, "\x00\x50\xf2\x01")) return "WPA Personal";
  if (capability & 0x0010) return "WEP";
  return "None";
}

WifiNetwork network_from_bss(const BssRecord& b) {
  WifiNetwork n;
  n.ssid = sanitize_utf8(element(b.ies, 0).value_or(""));
  n.bssid = fmt::format("{:02x}:{:02x}:{:02x}:{:02x}:{:02x}:{:02x}", b.bssid[0], b.bssid[1], b.bssid[2], b.bssid[3],
                        b.bssid[4], b.bssid[5]);
  std::string ch = channel_text(b.freq_mhz);
  if (!ch.empty()) {
    n.channel = ch;
    n.band = band_of_channel(ch);
  }
  if (b.signal_mbm) n.signal = *b.signal_mbm / 100;
  n.security = security_of(b.ies, b.capability);
  return n;
}

}  // namespace vx
