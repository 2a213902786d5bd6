#pragma once
// A serial line opened exclusively, raw, 8N1, no flow control.
#include <cstdint>
#include <string>

namespace vx {

// An open descriptor, or -1 with `error` set (the driver's text).
int open_serial_port(const std::string& path, std::uint32_t baud, std::string& error);

}  // namespace vx
