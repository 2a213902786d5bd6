/*
 * Opens a bound UDP socket with its stop signal and waits on both in one poll(). A failed open
 * leaves `sock` null and fills `error`, so check `sock` before waiting, as the wait dereferences
 * it.
 */
#include "stream/udp_listener.hpp"

#include <poll.h>

#include <cerrno>

#include "util/os_error.hpp"
#include "util/udp.hpp"

namespace vx {

UdpListener open_udp_listener(std::uint16_t port, int rcvbuf) {
  UdpListener l;
  auto bound = bind_udp_any(port, rcvbuf);
  if (!bound) {
    l.error = bound.error().text;
    return l;
  }
  UniqueFd fd = std::move(*bound);
  l.port = local_port(fd.get(), port);
  auto [sender, receiver] = make_stop_signal();
  // Makes the descriptor early, so a failure shows at open and not in the wait.
  if (receiver->poll_fd() < 0) {
    l.error = os_error_text(errno);
    return l;
  }
  l.sock = std::make_shared<UniqueFd>(std::move(fd));
  l.sender = std::move(sender);
  l.stop = std::move(receiver);
  return l;
}

UdpWake wait_datagram(const UdpListener& l, int timeout_ms) {
  pollfd fds[2] = {{l.sock->get(), POLLIN, 0}, {l.stop->poll_fd(), POLLIN, 0}};
  UdpWake w;
  w.polled = ::poll(fds, 2, timeout_ms);
  w.err = w.polled < 0 ? errno : 0;
  w.revents = fds[0].revents;
  // Asks the signal, not fds[1], so a stop that fires just after poll() returns still counts.
  w.stopped = l.stop->fired();
  return w;
}

}  // namespace vx
