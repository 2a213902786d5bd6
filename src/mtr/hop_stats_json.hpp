#pragma once
// Hop statistics as the snapshot of the "mtr://update" event.
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "mtr/hop_stats.hpp"

namespace vx {

// The "mtr://update" payload as JSON text, written straight from the table:
// a snapshot goes out after every round, and building a value tree of some
// two hundred numbers only to print it cost more than the round itself.
std::string hop_table_text(const HopTable& t, const std::string& target_text, std::uint64_t round);

// The same across the rounds of one session: each spark value is printed
// once, when it arrives, instead of all sixty of a row every round.
class HopSnapshotWriter {
 public:
  std::string text(const HopTable& t, const std::string& target_text, std::uint64_t round);

 private:
  struct Spark {
    std::uint64_t recv = 0;  // replies of the row already printed
    std::deque<std::string> values;
  };
  std::map<std::uint8_t, Spark> sparks_;  // by TTL, as the table's rows
};

}  // namespace vx
