#pragma once
// A hardware (MAC) address and its text form.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vx {

using MacAddress = std::array<std::uint8_t, 6>;

// "a4:5e:60:12:34:56".
inline std::string format_mac(const MacAddress& m) {
  char buf[18];
  std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  return buf;
}

}  // namespace vx
