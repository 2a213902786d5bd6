#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>

#include "beam/beam_net.hpp"
#include "beam/beam_wire.hpp"
#include "core/events.hpp"
#include "util/json.hpp"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;

// Of the ready sources, the first one from a random starting point, so no
// source can starve another.
int pick(const bool* ready, int n, std::mt19937& rng) {
  int start = static_cast<int>(rng() % n);
  for (int k = 0; k < n; ++k)
    if (ready[(start + k) % n]) return (start + k) % n;
  return -1;
}

int wait_ms(Clock::time_point until) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, ms));
}

// Writes all of `data` before `deadline`; false on error or time-out.
bool write_all(int fd, const std::string& data, Clock::time_point deadline) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, wait_ms(deadline)) < 0 && errno != EINTR) return false;
  }
  return true;
}

}  // namespace

void beam_share_loop(int listener, std::string payload, std::string name, std::uint16_t port,
                     StopReceiver stop) {
  int announce = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (announce < 0 || ::bind(announce, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    if (announce >= 0) ::close(announce);
    ::close(listener);
    return;
  }
  int on = 1;
  ::setsockopt(announce, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  const std::string text = build_announcement(name, port);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kBeamPort);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);

  int stop_fd = stop->poll_fd();
  std::mt19937 rng{std::random_device{}()};
  auto next_tick = Clock::now();
  for (;;) {
    pollfd fds[2] = {{stop_fd, POLLIN, 0}, {listener, POLLIN, 0}};
    bool tick_due = Clock::now() >= next_tick;
    int rc = ::poll(fds, 2, tick_due ? 0 : wait_ms(next_tick));
    if (rc < 0 && errno != EINTR) break;
    bool ready[3] = {stop->fired(), Clock::now() >= next_tick, rc > 0 && (fds[1].revents & POLLIN) != 0};
    int which = pick(ready, 3, rng);
    if (which == 0) break;
    if (which == 1) {
      ::sendto(announce, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      next_tick += std::chrono::seconds(2);  // late ticks follow back to back
      continue;
    }
    if (which == 2) {
      int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (peer < 0) continue;
      write_all(peer, payload, Clock::now() + kBeamWriteLimit);
      ::shutdown(peer, SHUT_WR);
      ::close(peer);
      break;
    }
  }
  ::close(listener);
  ::close(announce);
}

void beam_listen_loop(int sock, StopReceiver stop, AppHandle app) {
  int stop_fd = stop->poll_fd();
  std::mt19937 rng{std::random_device{}()};
  std::uint8_t buf[1024] = {};
  for (;;) {
    pollfd fds[2] = {{stop_fd, POLLIN, 0}, {sock, POLLIN, 0}};
    int rc = ::poll(fds, 2, -1);
    if (rc < 0 && errno != EINTR) break;
    bool ready[2] = {stop->fired(), rc > 0 && (fds[1].revents & POLLIN) != 0};
    int which = pick(ready, 2, rng);
    if (which == 0) break;
    if (which != 1) continue;
    sockaddr_storage from{};
    socklen_t flen = sizeof from;
    ssize_t n = ::recvfrom(sock, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &flen);
    if (n < 0 || from.ss_family != AF_INET) continue;
    auto a = parse_announcement({buf, static_cast<std::size_t>(n)});
    if (!a) continue;
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in&>(from).sin_addr, ip, sizeof ip);
    Json event;
    event["ip"] = ip;
    event["name"] = a->name;
    event["port"] = a->port;
    emit_event_value(*app, "beam://discovered", event);
  }
  ::close(sock);
}

}  // namespace vx
