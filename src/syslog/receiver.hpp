#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/app.hpp"
#include "core/catalogue.hpp"
#include "stream/state_slots.hpp"
#include "stream/udp_listener.hpp"

namespace vx {

// The running receiver's stop handle.
struct SyslogState : ListenerSlot {};

void register_syslog_commands(Catalogue& c);

// Received bytes waiting to become events; past it datagrams are dropped,
// as the kernel drops them when its buffer is full, and their count is
// reported as "syslog://dropped" {count} so the page can say so.
inline constexpr std::size_t kSyslogBacklogBytes = 64 << 20;

// The receiver: one "syslog://message" per datagram on `l` until its stop,
// then "syslog://stopped".
void syslog_receive(UdpListener l, AppHandle app, std::size_t backlog_bytes = kSyslogBacklogBytes);

}  // namespace vx
