#pragma once
#include <string>

#include "lib/catalogue.hpp"

namespace vx {

// The capture program the permission fix grants its capability to: next to
// our own executable, else on PATH. Empty when neither has it.
std::string find_capture_program();

void register_sysio_commands(Catalogue& c);

}  // namespace vx
