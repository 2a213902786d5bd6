#pragma once
#include "core/catalogue.hpp"
#include "stream/state_slots.hpp"

namespace vx {

// The current traceroute run and its child program.
struct TracerouteManager : StreamedChild {};

void register_traceroute_commands(Catalogue& c);

}  // namespace vx
