/*
 * Declares the SNMP commands' registration and the walk's row cap.
 */
#pragma once
#include "core/catalogue.hpp"

namespace vx {

inline constexpr std::size_t kWalkRowLimit = 5000;

void register_snmp_commands(Catalogue& c);

}  // namespace vx
