#pragma once
#include <cstdint>
#include <string>

#include "lib/catalogue.hpp"

namespace vx {

// "Failed to bind UDP :{port}: {error}{hint}", with the hint for low ports.
std::string udp_bind_failure_text(std::uint16_t port, int err);

void register_syslog_commands(Catalogue& c);

}  // namespace vx
