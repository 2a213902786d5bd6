#pragma once
#include <chrono>
#include <vector>

#include "core/catalogue.hpp"
#include "lan_discover/records.hpp"

namespace vx {

// Asks mDNS and SSDP at once and collects answers until the time-out.
// Throws CommandError when neither protocol has a socket.
std::vector<LanDevice> lan_discovery_scan(std::chrono::milliseconds timeout);

void register_lan_discover_commands(Catalogue& c);

}  // namespace vx
