/*
 * Converts addresses between text, socket structures and the plain byte form. An IPv4 address uses
 * the first 4 bytes and leaves the other 12 zero, which the defaulted comparison relies on.
 */
#include "mtr/ip_addr.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace vx {

std::string IpAddr::str() const {
  char buf[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(family, bytes.data(), buf, sizeof buf);
  return buf;
}

std::optional<IpAddr> IpAddr::parse(const std::string& text) {
  IpAddr a;
  // The family is already AF_INET by default, so only the IPv6 attempt has to set it.
  if (::inet_pton(AF_INET, text.c_str(), a.bytes.data()) == 1) return a;
  a.family = AF_INET6;
  if (::inet_pton(AF_INET6, text.c_str(), a.bytes.data()) == 1) return a;
  return std::nullopt;
}

// Port and IPv6 scope are dropped, so the same link-local address on two interfaces compares
// equal. Other families give nullopt; `sa` must not be null.
std::optional<IpAddr> IpAddr::from_sockaddr(const sockaddr* sa) {
  IpAddr a;
  if (sa->sa_family == AF_INET) {
    std::memcpy(a.bytes.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
    return a;
  }
  if (sa->sa_family == AF_INET6) {
    a.family = AF_INET6;
    std::memcpy(a.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, 16);
    return a;
  }
  return std::nullopt;
}

socklen_t IpAddr::to_sockaddr(sockaddr_storage& out, std::uint16_t port) const {
  std::memset(&out, 0, sizeof out);
  if (family == AF_INET) {
    auto* s = reinterpret_cast<sockaddr_in*>(&out);
    s->sin_family = AF_INET;
    s->sin_port = htons(port);
    std::memcpy(&s->sin_addr, bytes.data(), 4);
    return sizeof(sockaddr_in);
  }
  // Any family other than AF_INET is written as IPv6.
  auto* s = reinterpret_cast<sockaddr_in6*>(&out);
  s->sin6_family = AF_INET6;
  s->sin6_port = htons(port);
  std::memcpy(&s->sin6_addr, bytes.data(), 16);
  return sizeof(sockaddr_in6);
}

}  // namespace vx
