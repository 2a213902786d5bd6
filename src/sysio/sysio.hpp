#pragma once
#include <string>

#include "lib/catalogue.hpp"

namespace vx {

void register_sysio_commands(Catalogue& c);

}  // namespace vx
