/*
 * Assembles frames byte by byte: the TLV helpers encode single items, cat joins them, and the
 * frame helpers put the Ethernet and protocol headers in front. The two samples go through these
 * helpers and carry values for the fields the decoders read.
 */
#pragma once
// Builders of LLDP and CDP frames for the decoder and capture tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vx::frames {

using Buf = std::vector<std::uint8_t>;

// The 0x02 bit marks a locally administered address.
inline const Buf kSrc = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

inline Buf bytes(const std::string& s) { return Buf(s.begin(), s.end()); }
inline Buf cat(std::initializer_list<Buf> parts) {
  Buf out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Buf lldp_tlv(unsigned type, const Buf& v) {
  // The nine-bit length spills its top bit into the first byte: type 1 with 7 value bytes gives 02
  // 07. A value must stay below 512 bytes or it would alter the type.
  Buf out = {static_cast<std::uint8_t>(type << 1 | (v.size() >> 8)),
             static_cast<std::uint8_t>(v.size() & 0xFF)};
  out.insert(out.end(), v.begin(), v.end());
  return out;
}

inline Buf lldp_frame(const Buf& tlvs) {
  Buf f = {0x01, 0x80, 0xc2, 0x00, 0x00, 0x0e};
  f.insert(f.end(), kSrc.begin(), kSrc.end());
  f.push_back(0x88);
  f.push_back(0xcc);
  f.insert(f.end(), tlvs.begin(), tlvs.end());
  return f;
}

inline Buf cdp_tlv(unsigned type, const Buf& v) {
  // The length includes the four header bytes, so a two-byte VLAN value is sent as 6.
  std::size_t len = v.size() + 4;
  Buf out = {static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type),
             static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)};
  out.insert(out.end(), v.begin(), v.end());
  return out;
}

inline Buf cdp_frame(const Buf& tlvs, std::uint8_t ttl = 180) {
  Buf f = {0x01, 0x00, 0x0c, 0xcc, 0xcc, 0xcc};
  f.insert(f.end(), kSrc.begin(), kSrc.end());
  // Counts the 8 LLC/SNAP bytes, the 4 CDP header bytes and the TLVs, but not the Ethernet header.
  std::size_t len = 8 + 4 + tlvs.size();
  f.push_back(static_cast<std::uint8_t>(len >> 8));
  f.push_back(static_cast<std::uint8_t>(len));
  Buf hdr = {0xAA, 0xAA, 0x03, 0x00, 0x00, 0x0C, 0x20, 0x00, 0x02, ttl, 0x00, 0x00};
  f.insert(f.end(), hdr.begin(), hdr.end());
  f.insert(f.end(), tlvs.begin(), tlvs.end());
  return f;
}

// A switch port as it typically advertises itself.
inline Buf sample_lldp() {
  // Decodes to the name core-sw1, without its trailing space and in place of the chassis MAC, with
  // VLAN 10 and address 10.0.0.2.
  return lldp_frame(
      cat({lldp_tlv(1, {4, 0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC}), lldp_tlv(2, cat({{5}, bytes("Gi1/0/12")})),
           lldp_tlv(3, {0, 120}), lldp_tlv(4, bytes("uplink to desk")), lldp_tlv(5, bytes("core-sw1 ")),
           lldp_tlv(6, bytes("SwitchOS 9.3")), lldp_tlv(7, {0x00, 0x14, 0x00, 0x14}),
           lldp_tlv(8, {5, 1, 10, 0, 0, 2, 2, 0, 0, 0, 1, 0}),
           lldp_tlv(127, {0x00, 0x80, 0xC2, 1, 0x00, 0x0A}), lldp_tlv(0, {})}));
}

inline Buf sample_cdp() {
  return cdp_frame(
      cat({cdp_tlv(1, bytes("edge-sw2")), cdp_tlv(2, {0, 0, 0, 1, 1, 1, 0xCC, 0, 4, 192, 0, 2, 7}),
           cdp_tlv(3, bytes("GigabitEthernet0/3")), cdp_tlv(4, {0, 0, 0, 0x28}),
           cdp_tlv(5, bytes("NetOS 15.2")), cdp_tlv(6, bytes("ES-2400")), cdp_tlv(10, {0, 20})}));
}

}  // namespace vx::frames
