#pragma once
// The start and the wait of a UDP server (syslog, TFTP): a bound socket
// shared with its loop, and the stop signal the loop waits on beside it.
#include <cstdint>
#include <memory>
#include <string>

#include "stream/stop_signal.hpp"
#include "util/fd.hpp"

namespace vx {

struct UdpListener {
  std::shared_ptr<UniqueFd> sock;  // closes with its last owner
  std::uint16_t port = 0;          // the port it holds
  StopSender sender;
  StopReceiver stop;
  std::string error;  // the text to show when it could not be opened
};

// Binds UDP on 0.0.0.0:port (0: a free port), the receive queue raised to
// `rcvbuf` when given, and makes its stop signal.
UdpListener open_udp_listener(std::uint16_t port, int rcvbuf = 0);

struct UdpWake {
  bool stopped = false;
  int polled = 0;     // poll()'s result
  int err = 0;        // its errno when negative
  short revents = 0;  // the socket's events
};

// Waits until the socket is readable or the stop has fired, or at most
// `timeout_ms` when not negative (polled 0 then).
UdpWake wait_datagram(const UdpListener& l, int timeout_ms = -1);

}  // namespace vx
