#pragma once
// Socket helpers of the probing engine: opening with readable errors, TTL,
// the error queue and binding to an interface.
#include <optional>
#include <string>

#include "mtr/ip_addr.hpp"
#include "util/fd.hpp"

namespace vx {

// A failure text with the step that failed: "<what>: <system text> (os error n)".
std::string socket_error(const std::string& what, int err);

// Opens a non-blocking socket; on failure fills `error` and returns an empty UniqueFd.
UniqueFd open_socket(int family, int type, int protocol, const std::string& what, std::string& error);
// Binds to the interface (SO_BINDTODEVICE) when `name` is not empty.
bool bind_to_interface(int fd, const std::string& name, std::string& error);
bool set_ttl(int fd, int family, int ttl, std::string& error);
bool enable_error_queue(int fd, int family, std::string& error);

// One ICMP report taken from a socket's error queue.
struct QueuedError {
  bool from_icmp = false;  // an ICMP/ICMPv6 message from a remote node
  std::optional<IpAddr> offender;
};
// Reads one entry of the error queue; nullopt when it is empty.
std::optional<QueuedError> read_error_queue(int fd);

// The local address the system would send from towards `target`.
std::optional<IpAddr> source_address_for(const IpAddr& target, const std::string& interface_name,
                                         std::string& error);

}  // namespace vx
