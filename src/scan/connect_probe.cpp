#include "scan/connect_probe.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "util/deadline.hpp"
#include "util/open_files.hpp"
#include "util/os_error.hpp"

namespace vx {

std::uint16_t SockAddr::port() const {
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(ss).sin_port);
  return ntohs(reinterpret_cast<const sockaddr_in6&>(ss).sin6_port);
}

SockAddr SockAddr::with_port(std::uint16_t port) const {
  SockAddr a = *this;
  if (a.ss.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in&>(a.ss).sin_port = htons(port);
  else
    reinterpret_cast<sockaddr_in6&>(a.ss).sin6_port = htons(port);
  return a;
}

std::string SockAddr::ip_text() const {
  char buf[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(ss).sin_addr, buf, sizeof buf);
  else
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(ss).sin6_addr, buf, sizeof buf);
  return buf;
}

std::optional<SockAddr> parse_ip_literal(const std::string& text, std::uint16_t port) {
  SockAddr a;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&a.ss);
  if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    a.len = sizeof(sockaddr_in);
    return a;
  }
  a = SockAddr{};
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.ss);
  if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    a.len = sizeof(sockaddr_in6);
    return a;
  }
  return std::nullopt;
}

namespace {

using Clock = std::chrono::steady_clock;

struct Attempt {
  int fd;
  std::size_t chain, step;
  Clock::time_point deadline;
};

// Only a reset says the host is there with nothing listening; an ICMP error
// (host or network unreachable, administratively prohibited) means a filter.
Reach reach_of(int err) {
  if (err == 0) return Reach::Open;
  return err == ECONNREFUSED ? Reach::Closed : Reach::Filtered;
}

}  // namespace

ConnectRun run_connect_chains(const std::vector<std::vector<SockAddr>>& chains, std::size_t permits,
                              std::chrono::milliseconds timeout, int stop_fd) {
  // Descriptors are shared with the other tools and the window: a run takes
  // at most half of those free, and when they run out on the way it goes on
  // with half of what it holds and makes the attempt again later. Only a run
  // that holds none and can get none fails.
  permits = descriptor_share(permits);
  ConnectRun run;
  run.reach.resize(chains.size());
  std::deque<std::pair<std::size_t, std::size_t>> waiting;
  for (std::size_t i = 0; i < chains.size(); ++i) {
    run.reach[i].assign(chains[i].size(), Reach::Filtered);
    if (!chains[i].empty()) waiting.emplace_back(i, 0);
  }
  std::vector<Attempt> inflight;
  std::vector<pollfd> fds;
  auto finish = [&](std::size_t chain, std::size_t step, Reach reach) {
    run.reach[chain][step] = reach;
    if (step + 1 < chains[chain].size()) waiting.emplace_back(chain, step + 1);
  };
  auto fail = [&](int err) {
    for (auto& a : inflight) ::close(a.fd);
    run.reach.clear();
    run.error = os_error_text(err);
    return run;
  };
  // Out of room for this attempt: later, with fewer in flight, when some are.
  auto make_room = [&](std::size_t chain, std::size_t step) {
    if (inflight.empty()) return false;
    waiting.emplace_front(chain, step);
    permits = std::max<std::size_t>(1, inflight.size() / 2);
    return true;
  };

  while (!waiting.empty() || !inflight.empty()) {
    while (inflight.size() < permits && !waiting.empty()) {
      auto [chain, step] = waiting.front();
      waiting.pop_front();
      const SockAddr& to = chains[chain][step];
      int fd = ::socket(to.ss.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) {
        int err = errno;
        if (is_resource_error(err)) {
          if (make_room(chain, step)) break;
          return fail(err);
        }
        finish(chain, step, Reach::Filtered);
        continue;
      }
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&to.ss), to.len) == 0) {
        ::close(fd);
        finish(chain, step, Reach::Open);
      } else if (errno == EINPROGRESS) {
        inflight.push_back({fd, chain, step, Clock::now() + timeout});
      } else {
        int err = errno;
        ::close(fd);
        if (is_resource_error(err)) {
          if (make_room(chain, step)) break;
          return fail(err);
        }
        finish(chain, step, reach_of(err));
      }
    }
    if (inflight.empty()) continue;

    auto nearest = inflight.front().deadline;
    fds.clear();
    for (const auto& a : inflight) {
      fds.push_back({a.fd, POLLOUT, 0});
      nearest = std::min(nearest, a.deadline);
    }
    fds.push_back({stop_fd, POLLIN, 0});  // a negative descriptor is passed over
    int rc = ::poll(fds.data(), fds.size(), poll_ms_until(nearest));
    if (rc < 0 && errno != EINTR) return fail(errno);
    if (rc > 0 && fds.back().revents != 0) {
      for (auto& a : inflight) ::close(a.fd);
      run.reach.clear();
      run.stopped = true;
      return run;
    }
    auto now = Clock::now();
    std::vector<Attempt> still;
    for (std::size_t i = 0; i < inflight.size(); ++i) {
      const Attempt& a = inflight[i];
      if (rc > 0 && fds[i].revents != 0) {
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(a.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        ::close(a.fd);
        finish(a.chain, a.step, reach_of(err));
      } else if (now >= a.deadline) {
        ::close(a.fd);
        finish(a.chain, a.step, Reach::Filtered);
      } else {
        still.push_back(a);
      }
    }
    inflight.swap(still);
  }
  return run;
}

}  // namespace vx
