#pragma once
// The Internet checksum (RFC 1071), as IP, UDP and ICMP headers carry it.
#include <cstddef>
#include <cstdint>

namespace vx {

// The folded one's-complement sum of `len` bytes, starting from `sum` (a
// pseudo header's partial sum, or 0), complemented.
inline std::uint16_t inet_checksum(const std::uint8_t* data, std::size_t len, std::uint32_t sum = 0) {
  for (std::size_t i = 0; i + 1 < len; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
  if (len & 1) sum += static_cast<std::uint32_t>(data[len - 1] << 8);
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

}  // namespace vx
