#include <arpa/inet.h>
#include <fmt/format.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "beam/beam_net.hpp"
#include "beam/beam_wire.hpp"
#include "util/command_error.hpp"
#include "util/fd.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;

int wait_ms(Clock::time_point until) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, ms));
}

}  // namespace

std::string beam_pull(const std::string& ip, std::uint16_t port, std::chrono::milliseconds limit) {
  const std::string where = fmt::format("{}:{}", ip, port);
  const auto deadline = Clock::now() + limit;
  auto timed_out = [&] {
    return CommandError(fmt::format("timed out reading payload from sender at {}", where));
  };
  auto connect_failed = [&](const std::string& why) {
    return CommandError(fmt::format("failed to connect to sender at {}: {}", where, why));
  };

  std::string host = ip;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res);
  if (rc != 0) throw connect_failed(::gai_strerror(rc));
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(res, ::freeaddrinfo);
  if (!res) throw connect_failed("could not resolve to any address");

  UniqueFd s;
  int last_error = 0;
  for (addrinfo* a = res; a && s.get() < 0; a = a->ai_next) {
    UniqueFd c{::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol)};
    if (c.get() < 0) {
      last_error = errno;
      continue;
    }
    if (::connect(c.get(), a->ai_addr, a->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) {
        last_error = errno;
        continue;
      }
      pollfd p{c.get(), POLLOUT, 0};
      if (::poll(&p, 1, wait_ms(deadline)) == 0) throw timed_out();
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(c.get(), SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) {
        last_error = err;
        continue;
      }
    }
    s = std::move(c);
  }
  if (s.get() < 0) throw connect_failed(os_error_text(last_error));

  return beam_receive(s.get(), where, deadline);
}

}  // namespace vx
