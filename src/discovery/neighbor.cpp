#include "discovery/neighbor.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstring>

#include "util/byte_reader.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

constexpr std::array<const char*, 8> kLldpCaps = {"Other", "Repeater", "Bridge", "WLAN AP",
                                                  "Router", "Telephone", "DOCSIS", "Station"};
constexpr std::array<const char*, 8> kCdpCaps = {"Router", "Transparent Bridge", "Source-Route Bridge",
                                                 "Switch", "Host", "IGMP", "Repeater", "Phone"};

std::string ipv4_text(const std::uint8_t* p) {
  return std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." +
         std::to_string(p[3]);
}

std::string ipv6_text(const std::uint8_t* p) {
  char buf[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET6, p, buf, sizeof buf);
  return buf;
}

// Management Address TLV: the address when it is IPv4 or IPv6, else nothing.
std::optional<std::string> lldp_mgmt_address(ByteView v) {
  if (v.size() < 2) return std::nullopt;
  std::size_t len = v[0];
  if (len == 0 || len >= v.size()) return std::nullopt;
  if (v[1] == 1 && len == 5) return ipv4_text(v.data() + 2);
  if (v[1] == 2 && len == 17) return ipv6_text(v.data() + 2);
  return std::nullopt;
}

std::optional<std::string> cdp_first_ipv4(ByteView v) {
  if (v.size() < 4) return std::nullopt;  // the TLV is shorter than 8 bytes
  std::size_t pos = 4;
  while (pos < v.size()) {
    if (pos + 2 > v.size()) return std::nullopt;
    std::size_t plen = v[pos + 1];
    pos += 2 + plen;
    if (pos + 2 > v.size()) return std::nullopt;
    std::size_t alen = load_be16(v.data() + pos);
    pos += 2;
    if (pos + alen > v.size()) return std::nullopt;
    if (alen == 4) return ipv4_text(v.data() + pos);
    pos += alen;
  }
  return std::nullopt;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes one code point of valid UTF-8 at s[i]; returns its length.
std::size_t decode_at(const std::string& s, std::size_t i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return n;
}

std::string trim_unicode(const std::string& s) {
  std::size_t start = 0, end = s.size();
  while (start < end) {
    char32_t cp;
    std::size_t n = decode_at(s, start, cp);
    if (!is_unicode_space(cp)) break;
    start += n;
  }
  // Walk forward to find the last non-space code point.
  std::size_t last_end = start;
  for (std::size_t i = start; i < end;) {
    char32_t cp;
    std::size_t n = decode_at(s, i, cp);
    if (!is_unicode_space(cp)) last_end = i + n;
    i += n;
  }
  return s.substr(start, last_end - start);
}

}  // namespace

std::string format_mac(ByteView six) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < six.size(); ++i) {
    if (i) out += ':';
    out += hex[six[i] >> 4];
    out += hex[six[i] & 0xF];
  }
  return out;
}

std::optional<std::string> tlv_text(ByteView value) {
  std::string s = sanitize_utf8(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
  while (!s.empty() && s.back() == '\0') s.pop_back();
  s = trim_unicode(s);
  if (s.empty()) return std::nullopt;
  return s;
}

std::optional<std::string> decode_lldp_id(ByteView value) {
  if (value.size() < 2) return std::nullopt;
  ByteView id = value.subspan(1);
  bool printable = true;
  for (auto b : id) printable = printable && b >= 0x20 && b <= 0x7E;
  if (printable) return tlv_text(id);
  return format_mac(id);  // six bytes read as a MAC; any other length the same hex pairs
}

std::vector<std::string> capability_names(std::uint16_t mask, CapTable table) {
  const auto& names = table == CapTable::Lldp ? kLldpCaps : kCdpCaps;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (mask & (1u << i)) out.push_back(names[i]);
  return out;
}

namespace {
constexpr std::size_t kEthHeader = 14;              // destination, source, EtherType
constexpr std::size_t kCdpHeader = kEthHeader + 8;  // 802.2 LLC and SNAP
}  // namespace

std::optional<Neighbor> decode_lldp(ByteView f) {
  if (f.size() < kEthHeader) return std::nullopt;
  Neighbor n;
  n.protocol = "LLDP";
  n.sourceMac = format_mac(f.subspan(6, 6));
  if (f.size() < 16) return n;
  bool have_ip = false;
  std::size_t pos = 14;
  while (pos + 2 <= f.size()) {
    unsigned type = f[pos] >> 1;
    std::size_t len = static_cast<std::size_t>(f[pos] & 1) << 8 | f[pos + 1];
    pos += 2;
    if (pos + len > f.size()) break;
    ByteView v = f.subspan(pos, len);
    pos += len;
    switch (type) {
      case 0: return n;
      case 1:
        if (!n.deviceId) n.deviceId = decode_lldp_id(v);
        break;
      case 2: n.portId = decode_lldp_id(v); break;
      case 3:
        if (len >= 2) n.ttl = load_be16(v.data());
        break;
      case 4: n.portDescription = tlv_text(v); break;
      case 5: n.deviceId = tlv_text(v); break;
      case 6: n.software = tlv_text(v); break;
      case 7:
        if (len >= 4) n.capabilities = capability_names(load_be16(v.data() + 2), CapTable::Lldp);
        break;
      case 8:
        // Switches often send an IP and a non-IP address: keep the first IP.
        if (!have_ip) {
          if (auto a = lldp_mgmt_address(v)) {
            n.mgmtAddress = a;
            have_ip = true;
          }
        }
        break;
      case 127:
        if (len >= 6 && v[0] == 0x00 && v[1] == 0x80 && v[2] == 0xC2 && v[3] == 1) n.vlan = load_be16(v.data() + 4);
        break;
      default: break;
    }
  }
  return n;
}

std::optional<Neighbor> decode_cdp(ByteView f) {
  if (f.size() < kCdpHeader) return std::nullopt;
  Neighbor n;
  n.protocol = "CDP";
  n.sourceMac = format_mac(f.subspan(6, 6));
  if (f.size() >= 26) n.ttl = f[23];
  if (f.size() < 30) return n;
  std::size_t pos = 26;
  while (pos + 4 <= f.size()) {
    unsigned type = load_be16(f.data() + pos);
    std::size_t len = load_be16(f.data() + pos + 2);
    if (len < 4 || pos + len > f.size()) break;
    ByteView v = f.subspan(pos + 4, len - 4);
    pos += len;
    switch (type) {
      case 1: n.deviceId = tlv_text(v); break;
      case 2: n.mgmtAddress = cdp_first_ipv4(v); break;
      case 3: n.portId = tlv_text(v); break;
      case 4:
        if (len >= 8) n.capabilities = capability_names(load_be16(v.data() + 2), CapTable::Cdp);
        break;
      case 5: n.software = tlv_text(v); break;
      case 6: n.platform = tlv_text(v); break;
      case 10:
        if (len >= 6) n.vlan = load_be16(v.data());
        break;
      default: break;
    }
  }
  return n;
}

std::optional<Neighbor> decode_frame(ByteView f) {
  if (f.size() < kEthHeader) return std::nullopt;
  if (f[12] == 0x88 && f[13] == 0xCC) return decode_lldp(f);
  static const std::uint8_t cdp_dst[6] = {0x01, 0x00, 0x0c, 0xcc, 0xcc, 0xcc};
  static const std::uint8_t snap[8] = {0xAA, 0xAA, 0x03, 0x00, 0x00, 0x0C, 0x20, 0x00};
  if (f.size() >= kCdpHeader && std::memcmp(f.data(), cdp_dst, 6) == 0 && std::memcmp(f.data() + 14, snap, 8) == 0)
    return decode_cdp(f);
  return std::nullopt;
}

Json neighbor_json(const Neighbor& n) {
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
