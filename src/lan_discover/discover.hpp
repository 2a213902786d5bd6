#pragma once
#include <chrono>
#include <cstdint>
#include <vector>

#include "core/catalogue.hpp"
#include "lan_discover/records.hpp"
#include "util/result.hpp"

namespace vx {

struct LanScan {
  std::vector<LanDevice> rows;  // sorted by source, then name
  std::uint64_t ignored = 0;    // new rows that came after the set was full
};

// Asks mDNS and SSDP at once and collects answers until the time-out.
// Fails when neither protocol has a socket.
Result<LanScan> lan_discovery_scan(std::chrono::milliseconds timeout);

void register_lan_discover_commands(Catalogue& c);

}  // namespace vx
