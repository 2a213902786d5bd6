#pragma once
// Probe results as rows of the STUN answer.
#include "stun/stun_probe.hpp"
#include "util/json.hpp"

namespace vx::stun {

Json server_row(const ServerResult& r);

}  // namespace vx::stun
