#pragma once
#include <cstddef>
#include <cstdint>
#include <future>
#include <string>

#include "core/app.hpp"
#include "core/catalogue.hpp"
#include "stream/state_slots.hpp"
#include "stream/udp_listener.hpp"

namespace vx {

// The running receiver's stop handle, and what tells that its socket is
// closed: a stop answers only then, so the port can be bound again at once.
struct SyslogState : ListenerSlot {
  std::shared_future<void> closed;
  std::uint16_t port = 0;  // the running receiver's, while `stop` is set
};

void register_syslog_commands(Catalogue& c);

// Received bytes waiting to become events; past it datagrams are dropped,
// as the kernel drops them when its buffer is full, and their count is
// reported as "syslog://dropped" {count} so the page can say so.
inline constexpr std::size_t kSyslogBacklogBytes = 64 << 20;

// The receiver: one "syslog://message" per datagram on `l` until its stop,
// then "syslog://stopped". The socket is closed before it returns.
void syslog_receive(UdpListener l, AppHandle app, std::size_t backlog_bytes = kSyslogBacklogBytes);

}  // namespace vx
