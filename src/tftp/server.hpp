#pragma once
#include <cstdint>
#include <string>

#include "core/catalogue.hpp"

namespace vx {

void register_tftp_commands(Catalogue& c);

}  // namespace vx
