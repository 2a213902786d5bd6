#pragma once
#include <cstdint>
#include <string>

#include "lib/catalogue.hpp"

namespace vx {

// "Failed to bind UDP :{port}: {error}{hint}", with the hint for low ports.
std::string tftp_bind_failure_text(std::uint16_t port, int err);

void register_tftp_commands(Catalogue& c);

}  // namespace vx
