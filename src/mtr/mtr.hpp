#pragma once
#include "core/catalogue.hpp"
#include "core/lookup_prelude.hpp"
#include "stream/stream_control.hpp"

namespace vx {

// The current MTR run.
struct MtrManager {
  StreamControl stream;
  RunLookupSlot lookup;  // the start's name lookup, while it waits
};

void register_mtr_commands(Catalogue& c);

}  // namespace vx
