#include "util/tcp.hpp"

#include <cerrno>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "util/os_error.hpp"

namespace vx {

namespace {

Error resolve_failure(int rc) {
  if (rc == EAI_SYSTEM) return os_failure(errno);
  return Error{gai_strerror(rc)};
}

// Tries each address of host:port in turn. Without a deadline each connect
// blocks as long as the system lets it; with one, none waits past it.
Result<UniqueFd> connect_first(const std::string& host, const std::string& port, const Deadline* deadline) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
  if (rc != 0) return resolve_failure(rc);
  int last = ECONNREFUSED;
  for (addrinfo* a = res; a; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | (deadline ? SOCK_NONBLOCK : 0),
                      a->ai_protocol);
    if (fd < 0) {
      last = errno;
      continue;
    }
    int err = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (deadline && err == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int n;
      while ((n = ::poll(&p, 1, deadline->left_ms())) < 0 && errno == EINTR) {
      }
      if (n == 0) {
        ::close(fd);
        ::freeaddrinfo(res);
        return Error{"timed out", kConnectTimedOut};
      }
      socklen_t len = sizeof err;
      if (n < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    }
    if (err == 0) {
      ::freeaddrinfo(res);
      return UniqueFd(fd);
    }
    last = err;
    ::close(fd);
  }
  ::freeaddrinfo(res);
  return os_failure(last);
}

}  // namespace

Result<UniqueFd> connect_tcp(const std::string& host, const std::string& port) {
  return connect_first(host, port, nullptr);
}

Result<UniqueFd> connect_tcp_until(const std::string& host, const std::string& port,
                                   const Deadline& deadline) {
  return connect_first(host, port, &deadline);
}

bool is_ip_literal(const std::string& host) {
  unsigned char buf[16];
  return ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace vx
