#pragma once
// A serial line opened exclusively, raw, 8N1, no flow control.
#include <cstdint>
#include <string>

#include "util/fd.hpp"
#include "util/result.hpp"

namespace vx {

// The open port; a failure has the driver's text.
Result<UniqueFd> open_serial_port(const std::string& path, std::uint32_t baud);

}  // namespace vx
