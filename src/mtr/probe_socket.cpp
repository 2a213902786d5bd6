/*
 * Wraps the socket calls that the probers share and turns each failure into an Error carrying
 * errno and the name of the step that failed. A caller opens a descriptor first and then applies
 * the interface, the TTL or the error queue to it; those helpers borrow the descriptor and leave
 * closing it to the owner. Reading the error queue is split in two: one function makes the system
 * call and the other decodes plain bytes, so decoding needs no socket.
 */
#include "mtr/probe_socket.hpp"

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/os_error.hpp"

namespace vx {

Error socket_error(const std::string& what, int err) { return Error{what + ": " + os_error_text(err), err}; }

Result<UniqueFd> open_socket(int family, int type, int protocol, const std::string& what) {
  // Both flags are set in the same call that creates the socket, so a child started by another
  // thread cannot inherit it before it is marked.
  int fd = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) return socket_error(what, errno);
  return UniqueFd(fd);
}

Result<void> bind_to_interface(int fd, const std::string& name) {
  if (name.empty()) return {};
  if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.c_str(), static_cast<socklen_t>(name.size())) == 0)
    return {};
  return socket_error("Cannot bind to interface " + name, errno);
}

Result<void> set_ttl(int fd, int family, int ttl) {
  int rc = family == AF_INET ? ::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl)
                             : ::setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof ttl);
  if (rc == 0) return {};
  return socket_error("Cannot set the TTL", errno);
}

Result<void> enable_error_queue(int fd, int family) {
  int on = 1;
  int rc = family == AF_INET ? ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on)
                             : ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
  if (rc == 0) return {};
  return socket_error("Cannot enable the error queue", errno);
}

QueuedError decode_error_queue_control(const std::uint8_t* control, std::size_t len) {
  QueuedError out;
  // Walked in a copy of our own, aligned for the headers; each report is
  // read only as far as its own length reaches.
  alignas(cmsghdr) std::uint8_t copy[512];
  // Input past 512 bytes is cut off, and a message that straddles the cut ends the walk instead of
  // being read beyond the copy.
  len = std::min(len, sizeof copy);
  if (len) std::memcpy(copy, control, len);
  msghdr msg{};
  msg.msg_control = copy;
  msg.msg_controllen = len;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    // A length below the header's own would make the subtraction for data_len wrap around, and one
    // beyond the remaining bytes would read outside the copy. With 48 bytes left, a claimed length
    // of 64 stops here.
    if (c->cmsg_len < CMSG_LEN(0) ||
        c->cmsg_len > len - static_cast<std::size_t>(reinterpret_cast<std::uint8_t*>(c) - copy))
      break;
    bool v4 = c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR;
    bool v6 = c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR;
    if (!v4 && !v6) continue;
    const std::size_t data_len = c->cmsg_len - CMSG_LEN(0);
    if (data_len < sizeof(sock_extended_err)) continue;
    sock_extended_err ee;
    std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
    if (ee.ee_origin != SO_EE_ORIGIN_ICMP && ee.ee_origin != SO_EE_ORIGIN_ICMP6) continue;
    // Set before the address is checked, so a report with a short address gives from_icmp without
    // an offender. A later report in the same buffer replaces the offender of an earlier one.
    out.from_icmp = true;
    // The offender's address follows the report, as large as its family's.
    sockaddr_storage offender{};
    std::size_t room = std::min(data_len - sizeof ee, sizeof offender);
    std::memcpy(&offender, CMSG_DATA(c) + sizeof ee, room);
    // An unknown family needs one byte more than room can ever hold, so it always ends as nullopt.
    std::size_t needed = offender.ss_family == AF_INET    ? sizeof(sockaddr_in)
                         : offender.ss_family == AF_INET6 ? sizeof(sockaddr_in6)
                                                          : sizeof offender + 1;
    out.offender =
        room >= needed ? IpAddr::from_sockaddr(reinterpret_cast<const sockaddr*>(&offender)) : std::nullopt;
  }
  return out;
}

std::optional<QueuedError> read_error_queue(int fd) {
  std::uint8_t data[512];
  alignas(cmsghdr) std::uint8_t control[512];
  sockaddr_storage from{};
  iovec iov{data, sizeof data};
  msghdr msg{};
  msg.msg_name = &from;
  msg.msg_namelen = sizeof from;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  if (::recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return std::nullopt;
  return decode_error_queue_control(control, msg.msg_controllen);
}

Result<IpAddr> source_address_for(const IpAddr& target, const std::string& interface_name) {
  auto fd = open_socket(target.family, SOCK_DGRAM, 0, "Cannot open a socket");
  if (!fd) return fd.error();
  if (auto bound = bind_to_interface(fd->get(), interface_name); !bound) return bound.error();
  sockaddr_storage ss;
  socklen_t len = target.to_sockaddr(ss, 33434);
  // Connecting a datagram socket makes the kernel pick a route and a local address without sending
  // a packet, so nothing has to listen on the port.
  if (::connect(fd->get(), reinterpret_cast<sockaddr*>(&ss), len) != 0)
    return socket_error("Cannot reach " + target.str(), errno);
  // getsockname reads the buffer size from len, which still holds the length of the target's
  // address.
  len = sizeof ss;
  if (::getsockname(fd->get(), reinterpret_cast<sockaddr*>(&ss), &len) != 0)
    return socket_error("Cannot find the source address", errno);
  auto source = IpAddr::from_sockaddr(reinterpret_cast<sockaddr*>(&ss));
  if (!source) return Error{"Cannot find the source address"};
  return *source;
}

}  // namespace vx
