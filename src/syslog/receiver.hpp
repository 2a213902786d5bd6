#pragma once
#include <cstdint>
#include <string>

#include "lib/catalogue.hpp"

namespace vx {

void register_syslog_commands(Catalogue& c);

}  // namespace vx
