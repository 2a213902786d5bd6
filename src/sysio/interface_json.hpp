#pragma once
// Interfaces as the entries of the interface list.
#include "sysio/interfaces.hpp"
#include "util/json.hpp"

namespace vx {

Json interface_json(const InterfaceInfo& i);

}  // namespace vx
