#pragma once
// Serial devices as the entries of the port list.
#include "serial/ports.hpp"
#include "util/json.hpp"

namespace vx {

// The `SerialPortEntry` list: labelled, sorted by path bytes (stable).
Json serial_port_entries(std::vector<SerialPortInfo> ports);

}  // namespace vx
