#pragma once
// The TFTP server's state, until its own folder takes it.
#include "stream/state_slots.hpp"

namespace vx {

struct TftpState : ListenerSlot {};

class StateRegistry;
void register_states(StateRegistry& registry);

}  // namespace vx
