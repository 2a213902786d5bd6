/*
 * Turns received packets into the few fields needed to match them to a probe. Echo replies carry
 * the id and sequence themselves; errors quote the start of the probe, so the decoders walk
 * through the outer ICMP header, the quoted IP header and the quoted transport header in that
 * order. One cursor is consumed throughout, so each skip must match the wire layout exactly.
 */
#include "mtr/icmp_decode.hpp"

#include <netinet/in.h>

#include <cstring>

#include "util/byte_reader.hpp"

namespace vx {

namespace {

// Skips an IPv4 header; gives its protocol and destination.
bool ipv4_header(ByteReader& c, int& protocol, IpAddr* dst) {
  // The low four bits count 32-bit words: 0x45 means version 4 and 5 * 4 = 20 bytes. Less than 20
  // cannot hold the fixed fields.
  std::uint8_t vihl = 0, proto = 0;
  if (!c.u8(vihl) || (vihl >> 4) != 4) return false;
  std::size_t ihl = static_cast<std::size_t>(vihl & 0x0f) * 4;
  if (ihl < 20) return false;
  // Fields are read through a copy, so the caller's cursor moves only by the final skip, which
  // also passes IP options. The first byte is already consumed, hence ihl - 1.
  ByteReader h = c;
  if (!h.skip(8) || !h.u8(proto) || !h.skip(2 + 4)) return false;  // ttl, checksum, source
  if (dst) {
    dst->family = AF_INET;
    dst->bytes = {};
    if (!h.bytes(dst->bytes.data(), 4)) return false;
  }
  protocol = proto;
  return c.skip(ihl - 1);
}

bool quoted_probe(ByteReader& c, IcmpMessage& m) {
  if (!c.u16(m.id) || !c.u16(m.seq)) return false;
  std::uint32_t word = 0;
  // Optional because an error may quote only 8 bytes of the transport header: an ICMP probe has
  // used them all by here, while UDP and TCP still have 4 left.
  if (c.u32(word)) m.inner_word = word;
  return true;
}

}  // namespace

std::optional<IcmpMessage> decode_icmp4(const std::uint8_t* data, std::size_t len, bool with_ip_header) {
  ByteReader c(data, len);
  int proto = 0;
  if (with_ip_header && (!ipv4_header(c, proto, nullptr) || proto != IPPROTO_ICMP)) return std::nullopt;
  std::uint8_t type = 0, code = 0;
  if (!c.u8(type) || !c.u8(code) || !c.skip(2)) return std::nullopt;
  IcmpMessage m;
  if (type == 0) {
    m.kind = IcmpMessage::Kind::EchoReply;
    if (!c.u16(m.id) || !c.u16(m.seq)) return std::nullopt;
    return m;
  }
  if (type != 11 && type != 3) return std::nullopt;
  m.kind = type == 11 ? IcmpMessage::Kind::TimeExceeded : IcmpMessage::Kind::Unreachable;
  if (!c.skip(4) || !ipv4_header(c, m.inner_protocol, &m.inner_dst)) return std::nullopt;
  if (m.inner_protocol == IPPROTO_ICMP) {
    std::uint8_t itype = 0;
    // Only a quoted echo request (type 8) can be a probe; the skip passes its code and checksum to
    // reach the id.
    if (!c.u8(itype) || itype != 8 || !c.skip(3)) return std::nullopt;
  } else if (m.inner_protocol != IPPROTO_UDP && m.inner_protocol != IPPROTO_TCP) {
    return std::nullopt;
  }
  if (!quoted_probe(c, m)) return std::nullopt;
  return m;
}

std::optional<IcmpMessage> decode_icmp6(const std::uint8_t* data, std::size_t len) {
  ByteReader c(data, len);
  std::uint8_t type = 0, code = 0;
  if (!c.u8(type) || !c.u8(code) || !c.skip(2)) return std::nullopt;
  IcmpMessage m;
  if (type == 129) {
    m.kind = IcmpMessage::Kind::EchoReply;
    if (!c.u16(m.id) || !c.u16(m.seq)) return std::nullopt;
    return m;
  }
  // The numbers differ from ICMPv4: here 3 is time exceeded and 1 is unreachable, whereas there 3
  // is unreachable.
  if (type != 3 && type != 1) return std::nullopt;
  m.kind = type == 3 ? IcmpMessage::Kind::TimeExceeded : IcmpMessage::Kind::Unreachable;
  std::uint8_t vtc = 0, next = 0;
  if (!c.skip(4) || !c.u8(vtc) || (vtc >> 4) != 6) return std::nullopt;
  if (!c.skip(5) || !c.u8(next) || !c.skip(1 + 16)) return std::nullopt;  // flow, length; hop limit, source
  m.inner_dst.family = AF_INET6;
  if (!c.bytes(m.inner_dst.bytes.data(), 16)) return std::nullopt;
  m.inner_protocol = next;
  // The next-header byte must name the transport directly; a quoted packet with extension headers
  // gives nullopt.
  if (next == IPPROTO_ICMPV6) {
    std::uint8_t itype = 0;
    if (!c.u8(itype) || itype != 128 || !c.skip(3)) return std::nullopt;
  } else if (next != IPPROTO_UDP && next != IPPROTO_TCP) {
    return std::nullopt;
  }
  if (!quoted_probe(c, m)) return std::nullopt;
  return m;
}

std::optional<TcpSegment> decode_tcp(const std::uint8_t* data, std::size_t len, bool with_ip_header) {
  ByteReader c(data, len);
  int proto = 0;
  if (with_ip_header && (!ipv4_header(c, proto, nullptr) || proto != IPPROTO_TCP)) return std::nullopt;
  TcpSegment s;
  std::uint8_t offset = 0;
  // The first 14 bytes suffice: ports, skipped sequence, acknowledgement, data offset and flags.
  // The offset is read only to reach the flags.
  if (!c.u16(s.source_port) || !c.u16(s.dest_port) || !c.skip(4) || !c.u32(s.ack) || !c.u8(offset) ||
      !c.u8(s.flags))
    return std::nullopt;
  return s;
}

}  // namespace vx
