#include "mtr/probe_socket.hpp"

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/os_error.hpp"

namespace vx {

std::string socket_error(const std::string& what, int err) { return what + ": " + os_error_text(err); }

UniqueFd open_socket(int family, int type, int protocol, const std::string& what, std::string& error) {
  int fd = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) error = socket_error(what, errno);
  return UniqueFd(fd);
}

bool bind_to_interface(int fd, const std::string& name, std::string& error) {
  if (name.empty()) return true;
  if (::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name.c_str(), static_cast<socklen_t>(name.size())) == 0)
    return true;
  error = socket_error("Cannot bind to interface " + name, errno);
  return false;
}

bool set_ttl(int fd, int family, int ttl, std::string& error) {
  int rc = family == AF_INET ? ::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl)
                             : ::setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof ttl);
  if (rc == 0) return true;
  error = socket_error("Cannot set the TTL", errno);
  return false;
}

bool enable_error_queue(int fd, int family, std::string& error) {
  int on = 1;
  int rc = family == AF_INET ? ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on)
                             : ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
  if (rc == 0) return true;
  error = socket_error("Cannot enable the error queue", errno);
  return false;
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
  QueuedError out;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    bool v4 = c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR;
    bool v6 = c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR;
    if (!v4 && !v6) continue;
    const auto* ee = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c));
    if (ee->ee_origin != SO_EE_ORIGIN_ICMP && ee->ee_origin != SO_EE_ORIGIN_ICMP6) continue;
    out.from_icmp = true;
    out.offender = IpAddr::from_sockaddr(SO_EE_OFFENDER(ee));
  }
  return out;
}

std::optional<IpAddr> source_address_for(const IpAddr& target, const std::string& interface_name,
                                         std::string& error) {
  UniqueFd fd = open_socket(target.family, SOCK_DGRAM, 0, "Cannot open a socket", error);
  if (!fd || !bind_to_interface(fd.get(), interface_name, error)) return std::nullopt;
  sockaddr_storage ss;
  socklen_t len = target.to_sockaddr(ss, 33434);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&ss), len) != 0) {
    error = socket_error("Cannot reach " + target.str(), errno);
    return std::nullopt;
  }
  len = sizeof ss;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    error = socket_error("Cannot find the source address", errno);
    return std::nullopt;
  }
  return IpAddr::from_sockaddr(reinterpret_cast<sockaddr*>(&ss));
}

}  // namespace vx
