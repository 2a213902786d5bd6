/*
 * Builds the 20-byte Binding Request and parses the datagrams that come back. A reply is first
 * matched by transaction_id or classify; then mapped_address or error_answer walks its attributes.
 * The walks read through ByteReader and stop at the first read that fails, so a truncated message
 * yields what was found before the cut.
 */
#include "stun/stun_wire.hpp"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

#include <fmt/format.h>

#include "util/byte_reader.hpp"
#include "util/utf8.hpp"

namespace vx::stun {
namespace {

// Reads one reserved byte, the family, the port and then the address. An unknown family or a short
// value gives nullopt. For IPv4 the last 12 bytes of `ip` stay zero, which the defaulted
// comparison relies on.
std::optional<MappedAddress> read_address(ByteView v, bool xored, const TxId& id) {
  ByteReader r(v);
  MappedAddress a;
  std::uint8_t reserved = 0, fam = 0;
  if (!r.u8(reserved) || !r.u8(fam) || !r.u16(a.port)) return std::nullopt;
  // The port is masked with the cookie's upper half: 0x2EB2 ^ 0x2112 = 0x0FA0, port 4000.
  if (xored) a.port ^= static_cast<std::uint16_t>(kMagicCookie >> 16);
  std::size_t n = fam == 0x01 ? 4 : fam == 0x02 ? 16 : 0;
  if (n == 0 || !r.bytes(a.ip.data(), n)) return std::nullopt;
  a.family = n == 4 ? AF_INET : AF_INET6;
  if (xored) {
    // The cookie's four bytes followed by the transaction id; IPv4 uses only the cookie part, IPv6
    // all 16 bytes.
    std::uint8_t mask[16] = {0x21, 0x12, 0xA4, 0x42};
    std::memcpy(mask + 4, id.data(), id.size());
    for (std::size_t i = 0; i < n; ++i) a.ip[i] ^= mask[i];
  }
  return a;
}

}  // namespace

std::string MappedAddress::text() const {
  char buf[INET6_ADDRSTRLEN] = {};
  inet_ntop(family, ip.data(), buf, sizeof buf);
  if (family == AF_INET6) return fmt::format("[{}]:{}", buf, port);
  return fmt::format("{}:{}", buf, port);
}

Request binding_request(const TxId& id) {
  Request r{0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42};
  std::memcpy(r.data() + 8, id.data(), id.size());
  return r;
}

// Needs the full 20-byte header and the right cookie; the message type and the declared length are
// not checked here.
std::optional<TxId> transaction_id(std::string_view d) {
  ByteReader r(d);
  std::uint16_t type = 0, len = 0;
  std::uint32_t cookie = 0;
  TxId id;
  if (!r.u16(type) || !r.u16(len) || !r.u32(cookie) || cookie != kMagicCookie ||
      !r.bytes(id.data(), id.size()))
    return std::nullopt;
  return id;
}

Verdict classify(std::string_view d, const TxId& id) {
  auto got = transaction_id(d);
  if (!got) return Verdict::NotStun;
  if (*got != id) return Verdict::OtherTxId;
  // A transaction id was read, so the datagram has at least 20 bytes and this load is in range.
  return load_be16(d, 0) == 0x0101 ? Verdict::Success : Verdict::NotSuccess;
}

std::optional<std::string> error_answer(std::string_view d, const TxId& id) {
  if (classify(d, id) != Verdict::NotSuccess || load_be16(d, 0) != 0x0111) return std::nullopt;
  ByteReader r(d);
  std::uint16_t msg_len = 0;
  if (!r.skip(2) || !r.u16(msg_len) || !r.skip(16)) return std::nullopt;
  std::size_t end = std::min<std::size_t>(d.size(), 20 + std::size_t{msg_len});
  // The offset of the next unread byte, for comparison with `end`.
  auto at = [&] { return d.size() - r.left(); };
  std::uint16_t type = 0, len = 0;
  ByteView value;
  while (at() + 4 <= end && r.u16(type) && r.u16(len) && r.view(len, value)) {
    ByteReader v(value);
    std::uint8_t reserved[2], klass = 0, number = 0;
    if (type == 0x0009 && v.bytes(reserved, 2) && v.u8(klass) && v.u8(number)) {
      // The class is the hundreds digit: class 4 and number 1 give 401.
      unsigned code = (klass & 0x07) * 100u + number;
      // The four reads above succeeded, so the value has at least 4 bytes and the subtraction
      // cannot wrap.
      std::string_view reason(reinterpret_cast<const char*>(value.data()) + 4,
                              std::min<std::size_t>(value.size() - 4, 128));
      return reason.empty() ? fmt::format("{}", code) : fmt::format("{} {}", code, sanitize_utf8(reason));
    }
    if (!r.skip((4 - len % 4) % 4)) break;
  }
  return std::string("error response");
}

// Checks neither the message type nor whether `id` matches, so callers classify the datagram
// first. The id is needed to unmask an IPv6 address.
std::optional<MappedAddress> mapped_address(std::string_view d, const TxId& id) {
  ByteReader r(d);
  std::uint16_t msg_type = 0, msg_len = 0;
  if (!r.u16(msg_type) || !r.u16(msg_len) || !r.skip(16)) return std::nullopt;
  // Attributes start inside the declared length; a value may run on to the
  // end of the datagram.
  std::size_t end = std::min<std::size_t>(d.size(), 20 + std::size_t{msg_len});
  if (end < 24) return std::nullopt;
  auto at = [&] { return d.size() - r.left(); };
  std::optional<MappedAddress> found;
  std::uint16_t type = 0, len = 0;
  ByteView value;
  while (at() + 4 <= end && r.u16(type) && r.u16(len) && r.view(len, value)) {
    if (type == 0x0020) {
      if (auto a = read_address(value, true, id)) return a;
    } else if (type == 0x0001 && !found) {
      // Held only as a fallback while the walk goes on looking for the XOR-ed form.
      found = read_address(value, false, id);
    }
    if (!r.skip((4 - len % 4) % 4)) break;  // values are padded to four bytes
  }
  return found;
}

}  // namespace vx::stun
