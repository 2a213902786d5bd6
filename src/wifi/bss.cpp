// Rows from nl80211 scan records.
#include <fmt/format.h>

#include <algorithm>

#include "util/utf8.hpp"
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

// Extension element `ext_id` (element 255), without its extension id byte.
std::optional<std::string> ext_element(const std::string& ies, unsigned ext_id) {
  std::size_t pos = 0;
  while (pos + 2 <= ies.size()) {
    unsigned eid = static_cast<unsigned char>(ies[pos]);
    std::size_t len = static_cast<unsigned char>(ies[pos + 1]);
    if (pos + 2 + len > ies.size()) break;
    if (eid == 255 && len >= 1 && static_cast<unsigned char>(ies[pos + 2]) == ext_id) return ies.substr(pos + 3, len - 1);
    pos += 2 + len;
  }
  return std::nullopt;
}

unsigned byte(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// 80, 160 or 80+80 from the width field and the two centre segments that
// the VHT and 6 GHz operation fields share.
std::string wide_width(unsigned ccfs0, unsigned ccfs1) {
  if (ccfs1 == 0) return "80";
  unsigned diff = ccfs1 > ccfs0 ? ccfs1 - ccfs0 : ccfs0 - ccfs1;
  return diff == 8 ? "160" : "80+80";
}

}  // namespace

std::optional<std::string> channel_width_of(const std::string& ies, std::uint32_t freq_mhz) {
  if (ies.empty()) return std::nullopt;
  // 6 GHz: the HE operation element's 6 GHz information decides.
  if (auto he = ext_element(ies, 36); he && he->size() >= 6 && freq_mhz >= 5925) {
    unsigned params = byte(*he, 0) | byte(*he, 1) << 8 | byte(*he, 2) << 16;
    std::size_t pos = 6 + (params & (1u << 14) ? 3 : 0) + (params & (1u << 15) ? 1 : 0);
    if ((params & (1u << 17)) && pos + 5 <= he->size()) {
      switch (byte(*he, pos + 1) & 3) {
        case 0: return "20";
        case 1: return "40";
        case 2: return "80";
        default: return wide_width(byte(*he, pos + 2), byte(*he, pos + 3)) == "80+80" ? "80+80" : "160";
      }
    }
  }
  // 5 GHz: VHT operation, unless it leaves the width to HT (width field 0).
  if (auto vht = element(ies, 192); vht && vht->size() >= 3 && freq_mhz >= 5000) {
    switch (byte(*vht, 0)) {
      case 1: return wide_width(byte(*vht, 1), byte(*vht, 2));
      case 2: return "160";
      case 3: return "80+80";
      default: break;
    }
  }
  if (auto ht = element(ies, 61); ht && ht->size() >= 2) {
    unsigned info = byte(*ht, 1);
    bool secondary = (info & 3) == 1 || (info & 3) == 3;
    return (info & 4) && secondary ? "40" : "20";
  }
  return "20";  // no HT: a legacy 20 MHz network
}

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
    // "149 (5GHz)" becomes "149 (5GHz, 80MHz)", the form the report shows.
    if (auto width = channel_width_of(b.ies, b.freq_mhz)) ch.insert(ch.size() - 1, ", " + *width + "MHz");
    n.channel = ch;
    n.band = band_of_channel(ch);
  }
  if (b.signal_mbm) n.signal = *b.signal_mbm / 100;
  n.security = security_of(b.ies, b.capability);
  return n;
}

}  // namespace vx
