#include "util/tcp.hpp"

#include <cerrno>

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/resolve.hpp"
#include "util/os_error.hpp"

namespace vx {

Result<AddressList> lookup_tcp(const std::string& area, const std::string& host, const std::string& port,
                               const Deadline& deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  Lookup found = resolve_until(area, host, port, hints, deadline.at());
  if (found.timed_out)
    return Error{fmt::format("Could not resolve {} within {}", host, deadline.limit_text()), kLookupTimedOut};
  if (!found.ok()) {
    if (found.rc == EAI_SYSTEM) return os_failure(found.sys_errno);
    return Error{::gai_strerror(found.rc)};
  }
  return std::move(found.list);
}

Result<UniqueFd> connect_address(const sockaddr* addr, socklen_t len, const Deadline& deadline) {
  UniqueFd fd(::socket(addr->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return os_failure(errno);
  if (::connect(fd.get(), addr, len) == 0) return fd;
  if (errno != EINPROGRESS) return os_failure(errno);
  for (;;) {
    pollfd p{fd.get(), POLLOUT, 0};
    int n = ::poll(&p, 1, deadline.left_ms());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_failure(errno);
    if (n == 0) return Error{"timed out", kConnectTimedOut};
    int err = 0;
    socklen_t elen = sizeof err;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &elen) != 0) return os_failure(errno);
    if (err != 0) return os_failure(err);
    return fd;
  }
}

Result<UniqueFd> connect_tcp(const std::string& area, const std::string& host, const std::string& port,
                             const Deadline& deadline) {
  auto found = lookup_tcp(area, host, port, deadline);
  if (!found) return found.error();
  Error last = os_failure(ECONNREFUSED);
  for (const addrinfo* a = found->get(); a; a = a->ai_next) {
    auto fd = connect_address(a->ai_addr, a->ai_addrlen, deadline);
    if (fd || fd.error().code == kConnectTimedOut) return fd;
    last = fd.error();
  }
  return last;
}

bool is_ip_literal(const std::string& host) {
  unsigned char buf[16];
  return ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace vx
