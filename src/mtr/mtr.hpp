#pragma once
#include "core/catalogue.hpp"
#include "stream/stream_control.hpp"

namespace vx {

// The current MTR run.
struct MtrManager {
  StreamControl stream;
};

void register_mtr_commands(Catalogue& c);

}  // namespace vx
