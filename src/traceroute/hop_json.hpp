#pragma once
// Traceroute hops as event payloads.
#include "traceroute/hop_line.hpp"
#include "util/json.hpp"

namespace vx {

Json hop_to_json(const TracerouteHop& hop);

}  // namespace vx
