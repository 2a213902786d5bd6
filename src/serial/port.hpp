#pragma once
// A serial line opened exclusively, raw, 8N1, no flow control.
#include <cstdint>
#include <string>

#include "util/fd.hpp"
#include "util/result.hpp"

namespace vx {

// The open port; a failure has the driver's text.
Result<UniqueFd> open_serial_port(const std::string& path, std::uint32_t baud);

// Clears the exclusive mode before the port is closed, so the same user can
// open it again at once.
void release_serial_port(int fd);

}  // namespace vx
