#pragma once
#include <cstdint>
#include <string>

#include "core/catalogue.hpp"
#include "stream/state_slots.hpp"

namespace vx {

// The running server's stop handle.
struct TftpState : ListenerSlot {};

void register_tftp_commands(Catalogue& c);

}  // namespace vx
