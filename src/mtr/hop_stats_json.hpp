#pragma once
// Hop statistics as the snapshot of the "mtr://update" event.
#include <cstdint>
#include <string>

#include "mtr/hop_stats.hpp"

namespace vx {

// The "mtr://update" payload as JSON text, written straight from the table:
// a snapshot goes out after every round, and building a value tree of some
// two hundred numbers only to print it cost more than the round itself.
std::string hop_table_text(const HopTable& t, const std::string& target_text, std::uint64_t round);

}  // namespace vx
