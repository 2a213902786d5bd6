#pragma once
// Socket helpers of the probing engine: opening with readable errors, TTL,
// the error queue and binding to an interface.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "mtr/ip_addr.hpp"
#include "util/fd.hpp"
#include "util/result.hpp"

namespace vx {

// A failure with the step that failed: "<what>: <system text> (os error n)".
Error socket_error(const std::string& what, int err);

// Opens a non-blocking socket; `what` names the step in the error.
Result<UniqueFd> open_socket(int family, int type, int protocol, const std::string& what);
// Binds to the interface (SO_BINDTODEVICE) when `name` is not empty.
Result<void> bind_to_interface(int fd, const std::string& name);
Result<void> set_ttl(int fd, int family, int ttl);
Result<void> enable_error_queue(int fd, int family);

// One ICMP report taken from a socket's error queue.
struct QueuedError {
  bool from_icmp = false;  // an ICMP/ICMPv6 message from a remote node
  std::optional<IpAddr> offender;
};
// The report in the control messages of one read of the error queue (its
// bytes as the kernel gave them).
QueuedError decode_error_queue_control(const std::uint8_t* control, std::size_t len);
// Reads one entry of the error queue; nullopt when it is empty.
std::optional<QueuedError> read_error_queue(int fd);

// The local address the system would send from towards `target`.
Result<IpAddr> source_address_for(const IpAddr& target, const std::string& interface_name);

}  // namespace vx
