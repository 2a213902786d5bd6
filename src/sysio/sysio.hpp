/*
 * Declares the call that registers this module's commands in a Catalogue.
 */
#pragma once
#include <string>

#include "core/catalogue.hpp"

namespace vx {

void register_sysio_commands(Catalogue& c);

}  // namespace vx
