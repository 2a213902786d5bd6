#pragma once

#include "stream/stream_control.hpp"

namespace vx {

// The current neighbour capture.
struct DiscoveryManager {
  StreamControl stream;
};

class Catalogue;
void register_discovery_commands(Catalogue& c);

}  // namespace vx
