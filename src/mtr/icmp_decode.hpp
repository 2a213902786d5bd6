#pragma once
// Decoders of what comes back to the probing engine: ICMP and ICMPv6 replies
// and errors (with the quoted probe), and TCP segments from the target.
// Every read goes through a bounded cursor; short or malformed data gives nullopt.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "mtr/ip_addr.hpp"

namespace vx {

struct IcmpMessage {
  enum class Kind { EchoReply, TimeExceeded, Unreachable };
  Kind kind = Kind::EchoReply;
  // Echo reply: the echo's id and sequence. Error: the quoted probe's
  // protocol, destination and first two 16-bit fields (ICMP id and sequence,
  // or UDP/TCP source and destination ports).
  std::uint16_t id = 0, seq = 0;
  // The next 32 bits of the quoted probe when present (a TCP probe's
  // sequence number).
  std::optional<std::uint32_t> inner_word;
  int inner_protocol = 0;
  IpAddr inner_dst;
};

// An ICMPv4 message; `with_ip_header` when the data starts with the IPv4
// header (raw sockets), false when it starts with the ICMP header.
std::optional<IcmpMessage> decode_icmp4(const std::uint8_t* data, std::size_t len, bool with_ip_header);
// An ICMPv6 message (the data starts with the ICMPv6 header).
std::optional<IcmpMessage> decode_icmp6(const std::uint8_t* data, std::size_t len);

struct TcpSegment {
  std::uint16_t source_port = 0, dest_port = 0;
  std::uint32_t ack = 0;
  std::uint8_t flags = 0;
};
// A TCP segment as a raw TCP socket delivers it (IPv4: with its IP header).
std::optional<TcpSegment> decode_tcp(const std::uint8_t* data, std::size_t len, bool with_ip_header);

}  // namespace vx
