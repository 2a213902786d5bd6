#pragma once
// An IPv4 or IPv6 address as plain bytes, comparable and printable.
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vx {

struct IpAddr {
  int family = AF_INET;  // AF_INET or AF_INET6
  std::array<std::uint8_t, 16> bytes{};

  bool operator==(const IpAddr&) const = default;
  // Dotted IPv4 or compressed IPv6.
  std::string str() const;
  static std::optional<IpAddr> parse(const std::string& text);
  static std::optional<IpAddr> from_sockaddr(const sockaddr* sa);
  // Fills `out` with this address and `port`; returns its length.
  socklen_t to_sockaddr(sockaddr_storage& out, std::uint16_t port = 0) const;
};

}  // namespace vx
