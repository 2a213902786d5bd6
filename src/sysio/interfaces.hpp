#pragma once
// The network interface list: one record per interface name, merged from
// the system's interface address list, sorted for the interface selector.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/mac.hpp"

namespace vx {

// One entry of the system list (getifaddrs): a name with at most one address.
struct IfAddrEntry {
  enum class Kind { Link, V4, V6, Other };
  std::string name;
  Kind kind = Kind::Other;
  std::array<std::uint8_t, 16> addr{};  // V4: first 4 bytes; V6: 16 bytes
  std::optional<MacAddress> hw;         // Link entries: the hardware address (zeros when none)
  std::uint32_t flags = 0;
};

struct InterfaceInfo {
  std::string name;
  std::optional<std::string> description;
  std::vector<std::string> ipv4;
  std::vector<std::string> ipv6;
  std::optional<std::string> mac;
  bool is_up = false;
  bool is_loopback = false;
};

// Merge by name (first appearance order), convert, stable sort by
// (is_loopback, not is_up, name bytes).
std::vector<InterfaceInfo> build_interface_list(const std::vector<IfAddrEntry>& entries);

// The system's list; empty when it cannot be read.
std::vector<IfAddrEntry> read_system_interfaces();

// RFC 5952 text, except IPv4-mapped addresses as "::ffff:a.b.c.d".
std::string format_ipv6(const std::array<std::uint8_t, 16>& a);

}  // namespace vx
