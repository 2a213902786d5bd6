#pragma once
// Hop statistics as the rows and snapshots of the "mtr://update" event.
#include <cstdint>
#include <string>

#include "mtr/hop_stats.hpp"
#include "util/json.hpp"

namespace vx {

Json hop_row_json(const HopStats& s, std::uint8_t ttl);
// The "mtr://update" payload.
Json hop_table_json(const HopTable& t, const std::string& target_text, std::uint64_t round);

}  // namespace vx
