#pragma once
// Port lists typed by the user and the names of well-known ports.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace vx {

inline constexpr std::size_t kMaxScanPorts = 2048;

// "22, 80-90, 443" -> ascending distinct ports, or the first bad piece.
Result<std::vector<std::uint16_t>> parse_ports_spec(std::string_view spec);

// Digits with one optional leading "+", fitting in 32 bits.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view s);

// The well-known name of a port, or null.
const char* service_name(std::uint16_t port);

}  // namespace vx
