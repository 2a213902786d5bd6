#pragma once
// Discovery rows as the answer and event payloads carry them.
#include "lan_discover/records.hpp"
#include "util/json.hpp"

namespace vx {

Json lan_device_json(const LanDevice& d);

}  // namespace vx
