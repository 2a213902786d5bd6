/*
 * Opens the IPv4 UDP socket, reads back its port and words a failed bind. Both failure exits of
 * bind_udp_any go through one lambda, so text and code come from the same errno.
 */
#include "util/udp.hpp"

#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "util/os_error.hpp"

namespace vx {

Result<UniqueFd> bind_udp_any(std::uint16_t port, int rcvbuf) {
  // Taking err by value saves errno before formatting the text or closing the descriptor can
  // change it.
  auto failure = [port](int err) { return Error{udp_bind_failure_text(port, err), err}; };
  UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return failure(errno);
  // The forced size needs a privilege; without it the plain option applies, which the system caps.
  // Its result is ignored, so a smaller queue does not stop the bind.
  if (rcvbuf > 0 && ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUFFORCE, &rcvbuf, sizeof rcvbuf) != 0)
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return failure(errno);
  return fd;
}

std::uint16_t local_port(int fd, std::uint16_t fallback) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return fallback;
  return ntohs(a.sin_port);
}

std::string udp_bind_failure_text(std::uint16_t port, int err, bool as_root) {
  // Port 1023 refused with EACCES gets the hint, 1024 does not.
  bool needs_rights = port < 1024 && (err == EACCES || err == EPERM) && !as_root;
  return fmt::format("Failed to bind UDP :{}: {}{}", port, os_error_text(err),
                     needs_rights ? " \u2014 ports below 1024 need admin/root." : "");
}

std::string udp_bind_failure_text(std::uint16_t port, int err) {
  return udp_bind_failure_text(port, err, ::geteuid() == 0);
}

}  // namespace vx
