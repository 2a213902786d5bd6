#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/catalogue.hpp"

namespace vx {

// Twelve hex digits once ":", "-", "." and spaces are removed; else nullopt.
std::optional<std::array<std::uint8_t, 6>> parse_wol_mac(std::string_view text);
// Six 0xFF bytes, then the address sixteen times (102 bytes).
std::vector<std::uint8_t> magic_packet(const std::array<std::uint8_t, 6>& mac);

void register_wol_commands(Catalogue& c);

}  // namespace vx
