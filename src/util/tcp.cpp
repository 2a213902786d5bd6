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

// Tries each address of host:port in turn. Without a deadline each connect
// blocks as long as the system lets it; with one, none waits past it.
int connect_first(const std::string& host, const std::string& port, const Deadline* deadline,
                  std::string& error, bool& timed_out) {
  timed_out = false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
  if (rc != 0) {
    error = rc == EAI_SYSTEM ? os_error_text(errno) : gai_strerror(rc);
    return -1;
  }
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
        timed_out = true;
        return -1;
      }
      socklen_t len = sizeof err;
      if (n < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    }
    if (err == 0) {
      ::freeaddrinfo(res);
      return fd;
    }
    last = err;
    ::close(fd);
  }
  ::freeaddrinfo(res);
  error = os_error_text(last);
  return -1;
}

}  // namespace

int connect_tcp(const std::string& host, const std::string& port, std::string& error) {
  bool timed_out = false;
  return connect_first(host, port, nullptr, error, timed_out);
}

int connect_tcp_until(const std::string& host, const std::string& port, const Deadline& deadline,
                      std::string& error, bool& timed_out) {
  return connect_first(host, port, &deadline, error, timed_out);
}

bool is_ip_literal(const std::string& host) {
  unsigned char buf[16];
  return ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace vx
