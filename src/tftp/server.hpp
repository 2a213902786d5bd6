#pragma once
#include <cstdint>
#include <string>

#include "core/catalogue.hpp"
#include "stream/state_slots.hpp"

namespace vx {

// The running server's stop handle, and what it serves (valid while `stop`
// holds a sender), so that a page opened again shows the server as it runs.
struct TftpState : ListenerSlot {
  std::string dir;
  std::uint16_t port = 0;
  bool writable = false;
};

void register_tftp_commands(Catalogue& c);

}  // namespace vx
