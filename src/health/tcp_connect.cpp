#include "health/tcp_connect.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "util/tcp.hpp"

namespace vx::health {

double elapsed_ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Result<UniqueFd> connect_until(const sockaddr* addr, socklen_t len, Clock::time_point deadline) {
  UniqueFd fd(::socket(addr->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return os_failure(errno);
  if (::connect(fd.get(), addr, len) != 0) {
    if (errno != EINPROGRESS) return os_failure(errno);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return Error{"timed out", kConnectTimedOut};
      pollfd p{fd.get(), POLLOUT, 0};
      int n = ::poll(&p, 1, static_cast<int>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return os_failure(errno);
      if (n == 0) return Error{"timed out", kConnectTimedOut};
      int err = 0;
      socklen_t elen = sizeof err;
      if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &elen) != 0) return os_failure(errno);
      if (err != 0) return os_failure(err);
      break;
    }
  }
  int flags = ::fcntl(fd.get(), F_GETFL);
  ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::optional<double> tcp_connect_ms(const std::string& host, std::uint16_t port,
                                     std::chrono::milliseconds timeout) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res)
    return std::nullopt;
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(res, ::freeaddrinfo);
  auto start = Clock::now();
  auto fd = connect_until(res->ai_addr, res->ai_addrlen, start + timeout);
  if (!fd) return std::nullopt;
  return elapsed_ms(start);  // before the close
}

}  // namespace vx::health
