#include "stun/stun_wire.hpp"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

#include "util/byte_reader.hpp"

namespace vx::stun {
namespace {

std::optional<MappedAddress> read_address(std::string_view v, bool xored, const TxId& id) {
  if (v.size() < 4) return std::nullopt;
  MappedAddress a;
  std::uint8_t fam = static_cast<std::uint8_t>(v[1]);
  a.port = load_be16(v, 2);
  if (xored) a.port ^= static_cast<std::uint16_t>(kMagicCookie >> 16);
  std::uint8_t mask[16] = {0x21, 0x12, 0xA4, 0x42};
  std::memcpy(mask + 4, id.data(), id.size());
  std::size_t n;
  if (fam == 0x01 && v.size() >= 8) {
    a.family = AF_INET;
    n = 4;
  } else if (fam == 0x02 && v.size() >= 20) {
    a.family = AF_INET6;
    n = 16;
  } else {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < n; ++i)
    a.ip[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(v[4 + i]) ^ (xored ? mask[i] : 0));
  return a;
}

}  // namespace

std::string MappedAddress::text() const {
  char buf[INET6_ADDRSTRLEN] = {};
  inet_ntop(family, ip.data(), buf, sizeof buf);
  if (family == AF_INET6) return "[" + std::string(buf) + "]:" + std::to_string(port);
  return std::string(buf) + ":" + std::to_string(port);
}

Request binding_request(const TxId& id) {
  Request r{0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42};
  std::memcpy(r.data() + 8, id.data(), id.size());
  return r;
}

std::optional<TxId> transaction_id(std::string_view d) {
  if (d.size() < 20 || load_be32(d, 4) != kMagicCookie) return std::nullopt;
  TxId id;
  std::memcpy(id.data(), d.data() + 8, id.size());
  return id;
}

Verdict classify(std::string_view d, const TxId& id) {
  auto got = transaction_id(d);
  if (!got) return Verdict::NotStun;
  if (*got != id) return Verdict::OtherTxId;
  return load_be16(d, 0) == 0x0101 ? Verdict::Success : Verdict::NotSuccess;
}

std::optional<MappedAddress> mapped_address(std::string_view d, const TxId& id) {
  if (d.size() < 20) return std::nullopt;
  std::size_t end = std::min<std::size_t>(d.size(), 20 + std::size_t{load_be16(d, 2)});
  if (end < 24) return std::nullopt;
  std::optional<MappedAddress> found;
  std::size_t at = 20;
  while (at + 4 <= end) {
    std::uint16_t type = load_be16(d, at);
    std::size_t len = load_be16(d, at + 2);
    if (at + 4 + len > d.size()) break;
    std::string_view value = d.substr(at + 4, len);
    if (type == 0x0020) {
      if (auto a = read_address(value, true, id)) return a;
    } else if (type == 0x0001 && !found) {
      found = read_address(value, false, id);
    }
    at += 4 + ((len + 3) & ~std::size_t{3});
  }
  return found;
}

}  // namespace vx::stun
