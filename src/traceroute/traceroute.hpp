#pragma once
#include "core/catalogue.hpp"
#include "core/lookup_prelude.hpp"
#include "stream/state_slots.hpp"

namespace vx {

// The current traceroute run and its child program.
struct TracerouteManager : StreamedChild {
  RunLookupSlot lookup;  // the start's name lookup, while it waits
};

void register_traceroute_commands(Catalogue& c);

}  // namespace vx
