#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/catalogue.hpp"
#include "util/mac.hpp"

namespace vx {

// Twelve hex digits once ":", "-", "." and spaces are removed; else nullopt.
std::optional<MacAddress> parse_wol_mac(std::string_view text);
// Six 0xFF bytes, then the address sixteen times (102 bytes).
std::vector<std::uint8_t> magic_packet(const MacAddress& mac);

void register_wol_commands(Catalogue& c);

}  // namespace vx
