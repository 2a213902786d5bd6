/*
 * Turns one Ethernet frame into a neighbour record. decode_frame tells the protocol from the
 * headers and passes the whole frame to decode_lldp or decode_cdp, which skip those headers and
 * walk the type-length-value items with a ByteReader. A truncated item ends the walk and the
 * fields read so far are returned; those two yield nothing only when the frame is shorter than its
 * headers.
 */
#include "discovery/neighbor.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstring>

#include "util/byte_reader.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

// The index is the bit number in the capability mask, so the order matters: bit 2 is Bridge here
// but Source-Route Bridge in the CDP table.
constexpr std::array<const char*, 8> kLldpCaps = {"Other",  "Repeater",  "Bridge", "WLAN AP",
                                                  "Router", "Telephone", "DOCSIS", "Station"};
constexpr std::array<const char*, 8> kCdpCaps = {
    "Router", "Transparent Bridge", "Source-Route Bridge", "Switch", "Host", "IGMP", "Repeater", "Phone"};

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
  ByteReader r(v);
  std::uint8_t len = 0, subtype = 0;
  ByteView addr;
  // The length byte counts the subtype too, hence len - 1, and zero is refused before the
  // subtraction. Bytes 5, 1, 10, 0, 0, 2 are length 5, subtype 1 and the address 10.0.0.2.
  if (!r.u8(len) || len == 0 || !r.u8(subtype) || !r.view(len - 1, addr)) return std::nullopt;
  if (subtype == 1 && addr.size() == 4) return ipv4_text(addr.data());
  if (subtype == 2 && addr.size() == 16) return ipv6_text(addr.data());
  return std::nullopt;
}

std::optional<std::string> cdp_first_ipv4(ByteView v) {
  ByteReader r(v);
  if (!r.skip(4)) return std::nullopt;  // address count; the entries are read while bytes last
  while (r.left() > 0) {
    std::uint8_t protocol_type = 0, protocol_len = 0;
    std::uint16_t addr_len = 0;
    ByteView addr;
    if (!r.u8(protocol_type) || !r.u8(protocol_len) || !r.skip(protocol_len) || !r.u16(addr_len) ||
        !r.view(addr_len, addr))
      return std::nullopt;
    if (addr.size() == 4) return ipv4_text(addr.data());
  }
  return std::nullopt;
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
  // Trimming comes after the NULs are gone, since spaces in front of them would otherwise not be
  // at the end. Text with nothing left counts as absent.
  s = trim(s);
  if (s.empty()) return std::nullopt;
  return s;
}

std::optional<std::string> decode_lldp_id(ByteView value) {
  if (value.size() < 2) return std::nullopt;
  // The leading subtype byte is skipped and the rest decides the form: a single unprintable byte
  // switches from text to hex. 4, 00 11 22 AA BB CC becomes 00:11:22:aa:bb:cc, and 5 followed by
  // Gi1/0/12 stays text.
  ByteView id = value.subspan(1);
  bool printable = true;
  for (auto b : id) printable = printable && b >= 0x20 && b <= 0x7E;
  if (printable) return tlv_text(id);
  return format_mac(id);  // six bytes read as a MAC; any other length the same hex pairs
}

std::vector<std::string> capability_names(std::uint16_t mask, CapTable table) {
  const auto& names = table == CapTable::Lldp ? kLldpCaps : kCdpCaps;
  std::vector<std::string> out;
  // Bits above 7 have no name and are ignored. An LLDP mask of 0x14 has bits 2 and 4 set and gives
  // Bridge and Router.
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
  bool have_ip = false;
  ByteReader r(f.subspan(kEthHeader));
  std::uint16_t head = 0;
  ByteView v;
  // Each TLV: 7 bits of type, 9 bits of length, then the value.
  while (r.u16(head) && r.view(head & 0x1FF, v)) {
    ByteReader field(v);
    // A head of 0x0207 is type 1 with 7 value bytes.
    switch (head >> 9) {
      // The end marker: whatever follows, such as Ethernet padding, is not read.
      case 0:
        return n;
      case 1:
        // The chassis ID is a fallback: it never replaces a name already read, while the system
        // name in type 5 replaces it.
        if (!n.deviceId) n.deviceId = decode_lldp_id(v);
        break;
      case 2:
        n.portId = decode_lldp_id(v);
        break;
      case 3: {
        std::uint16_t ttl = 0;
        if (field.u16(ttl)) n.ttl = ttl;
        break;
      }
      case 4:
        n.portDescription = tlv_text(v);
        break;
      case 5:
        n.deviceId = tlv_text(v);
        break;
      case 6:
        n.software = tlv_text(v);
        break;
      case 7: {
        std::uint16_t enabled = 0;
        // The first two bytes say what the device supports; the next two, used here, what is
        // enabled.
        if (field.skip(2) && field.u16(enabled)) n.capabilities = capability_names(enabled, CapTable::Lldp);
        break;
      }
      case 8:
        // Switches often send an IP and a non-IP address: keep the first IP.
        if (!have_ip) {
          if (auto a = lldp_mgmt_address(v)) {
            n.mgmtAddress = a;
            have_ip = true;
          }
        }
        break;
      case 127: {
        // Bytes 00 80 C2 and subtype 01 are compared as one big-endian number.
        std::uint32_t oui_subtype = 0;
        std::uint16_t vid = 0;
        // IEEE 802.1 organisationally specific, subtype 1: port VLAN ID.
        if (field.u32(oui_subtype) && oui_subtype == 0x0080C201 && field.u16(vid)) n.vlan = vid;
        break;
      }
      default:
        break;
    }
  }
  return n;
}

std::optional<Neighbor> decode_cdp(ByteView f) {
  if (f.size() < kCdpHeader) return std::nullopt;
  Neighbor n;
  n.protocol = "CDP";
  n.sourceMac = format_mac(f.subspan(6, 6));
  ByteReader r(f.subspan(kCdpHeader));
  std::uint8_t version = 0, ttl = 0;
  std::uint16_t checksum = 0;
  // Without the full CDP header the record still carries the protocol and source MAC. The checksum
  // is read to step over it.
  if (!r.u8(version) || !r.u8(ttl) || !r.u16(checksum)) return n;
  n.ttl = ttl;
  // A length below 4 cannot cover its own header, and would make len - 4 negative, so it ends the
  // walk.
  std::uint16_t type = 0, len = 0;
  ByteView v;
  // Each TLV: type, length counting its own four header bytes, value.
  while (r.u16(type) && r.u16(len) && len >= 4 && r.view(len - 4, v)) {
    ByteReader field(v);
    switch (type) {
      case 1:
        n.deviceId = tlv_text(v);
        break;
      case 2:
        n.mgmtAddress = cdp_first_ipv4(v);
        break;
      case 3:
        n.portId = tlv_text(v);
        break;
      case 4: {
        std::uint16_t caps = 0;
        // The field is four bytes wide and the named bits sit in the low half: 0, 0, 0, 0x28 gives
        // Switch and IGMP.
        if (field.skip(2) && field.u16(caps)) n.capabilities = capability_names(caps, CapTable::Cdp);
        break;
      }
      case 5:
        n.software = tlv_text(v);
        break;
      case 6:
        n.platform = tlv_text(v);
        break;
      case 10: {
        std::uint16_t vlan = 0;
        if (field.u16(vlan)) n.vlan = vlan;
        break;
      }
      default:
        break;
    }
  }
  return n;
}

std::optional<Neighbor> decode_frame(ByteView f) {
  if (f.size() < kEthHeader) return std::nullopt;
  // For LLDP the EtherType is enough; the destination address is not looked at.
  if (f[12] == 0x88 && f[13] == 0xCC) return decode_lldp(f);
  static const std::uint8_t cdp_dst[6] = {0x01, 0x00, 0x0c, 0xcc, 0xcc, 0xcc};
  static const std::uint8_t snap[8] = {0xAA, 0xAA, 0x03, 0x00, 0x00, 0x0C, 0x20, 0x00};
  // Bytes 12 and 13 of a CDP frame hold a length, not a type, so the destination and the LLC/SNAP
  // header must both match. The size test comes first to keep both compares inside the frame.
  if (f.size() >= kCdpHeader && std::memcmp(f.data(), cdp_dst, 6) == 0 &&
      std::memcmp(f.data() + 14, snap, 8) == 0)
    return decode_cdp(f);
  return std::nullopt;
}

}  // namespace vx
