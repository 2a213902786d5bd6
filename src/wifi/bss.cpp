// Rows from nl80211 scan records.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "util/byte_reader.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "wifi/wifi.hpp"

namespace vx {

namespace {

// The body of the first information element that `match(id, body)` accepts.
template <class Match>
std::optional<std::string_view> find_element(std::string_view ies, Match match) {
  ByteReader r(ies);
  std::uint8_t id = 0, len = 0;
  ByteView body;
  while (r.u8(id) && r.u8(len) && r.view(len, body)) {
    std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    if (match(id, text)) return text;
  }
  return std::nullopt;
}

// Information element `id`, or nullopt (vendor elements need `oui_type`).
std::optional<std::string> element(const std::string& ies, unsigned id, const char* vendor_prefix = nullptr) {
  auto found = find_element(ies, [&](unsigned eid, std::string_view body) {
    return eid == id && (!vendor_prefix || body.compare(0, 4, vendor_prefix, 4) == 0);
  });
  if (!found) return std::nullopt;
  return std::string(*found);
}

// The key management suites of an RSN element.
std::vector<unsigned> rsn_akms(const std::string& rsn) {
  std::vector<unsigned> out;
  // version(2) group cipher(4) pairwise count(2) + 4n, akm count(2) + 4m
  ByteReader r(rsn);
  std::uint16_t version = 0, pairwise = 0, count = 0;
  if (!r.u16le(version) || !r.skip(4) || !r.u16le(pairwise) || !r.skip(4 * std::size_t{pairwise}) ||
      !r.u16le(count))
    return out;
  std::uint8_t suite[4] = {};
  for (std::size_t i = 0; i < count && r.bytes(suite, 4); ++i)
    if (suite[0] == 0x00 && suite[1] == 0x0f && suite[2] == 0xac) out.push_back(suite[3]);
  return out;
}

// Extension element `ext_id` (element 255), without its extension id byte.
std::optional<std::string> ext_element(const std::string& ies, unsigned ext_id) {
  auto found = find_element(ies, [&](unsigned eid, std::string_view body) {
    return eid == 255 && !body.empty() && static_cast<unsigned char>(body[0]) == ext_id;
  });
  if (!found) return std::nullopt;
  return std::string(found->substr(1));
}

// 80, 160 or 80+80 from the width field and the two centre segments that
// the VHT and 6 GHz operation fields share.
std::string wide_width(unsigned ccfs0, unsigned ccfs1) {
  if (ccfs1 == 0) return "80";
  unsigned diff = ccfs1 > ccfs0 ? ccfs1 - ccfs0 : ccfs0 - ccfs1;
  return diff == 8 ? "160" : "80+80";
}

std::optional<std::int32_t> parse_i32(const std::string& s) {
  std::int32_t v = 0;
  auto first = s.data(), last = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::string> band_of_channel(const std::string& c) {
  auto has = [&](const char* s) { return c.find(s) != std::string::npos; };
  if (has("6GHz") || has("6E")) return "6 GHz";
  if (has("5GHz")) return "5 GHz";
  if (has("2GHz") || has("2.4")) return "2.4 GHz";
  std::string t = trim(c);
  auto n = parse_i32(t.substr(0, t.find_first_of(" \t\r\n\f\v")));
  if (n && *n >= 1 && *n <= 14) return "2.4 GHz";
  if (n && *n >= 32 && *n <= 177) return "5 GHz";
  return std::nullopt;
}

std::optional<std::string> channel_width_of(const std::string& ies, std::uint32_t freq_mhz) {
  if (ies.empty()) return std::nullopt;
  // 6 GHz: the HE operation element's 6 GHz information decides.
  if (auto he = ext_element(ies, 36); he && freq_mhz >= 5925) {
    // Parameters (3), BSS colour (1), basic MCS set (2), then the optional
    // VHT information (3), co-hosted BSS indicator (1) and 6 GHz information (5).
    ByteReader r(*he);
    std::uint8_t p[3] = {};
    std::uint8_t primary = 0, control = 0, ccfs0 = 0, ccfs1 = 0;
    if (r.bytes(p, 3) && r.skip(3)) {
      unsigned params = p[0] | p[1] << 8 | p[2] << 16;
      if ((params & (1u << 17)) && r.skip(params & (1u << 14) ? 3 : 0) &&
          r.skip(params & (1u << 15) ? 1 : 0) && r.u8(primary) && r.u8(control) && r.u8(ccfs0) &&
          r.u8(ccfs1) && r.skip(1)) {
        switch (control & 3) {
          case 0:
            return "20";
          case 1:
            return "40";
          case 2:
            return "80";
          default:
            return wide_width(ccfs0, ccfs1) == "80+80" ? "80+80" : "160";
        }
      }
    }
  }
  // 5 GHz: VHT operation, unless it leaves the width to HT (width field 0).
  if (auto vht = element(ies, 192); vht && freq_mhz >= 5000) {
    ByteReader r(*vht);
    std::uint8_t width = 0, seg0 = 0, seg1 = 0;
    if (r.u8(width) && r.u8(seg0) && r.u8(seg1)) {
      switch (width) {
        case 1:
          return wide_width(seg0, seg1);
        case 2:
          return "160";
        case 3:
          return "80+80";
        default:
          break;
      }
    }
  }
  if (auto ht = element(ies, 61)) {
    ByteReader r(*ht);
    std::uint8_t primary = 0, info = 0;
    if (r.u8(primary) && r.u8(info)) {
      bool secondary = (info & 3) == 1 || (info & 3) == 3;
      return (info & 4) && secondary ? "40" : "20";
    }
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
  n.bssid = fmt::format("{:02x}:{:02x}:{:02x}:{:02x}:{:02x}:{:02x}", b.bssid[0], b.bssid[1], b.bssid[2],
                        b.bssid[3], b.bssid[4], b.bssid[5]);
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
