#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "beam/beam_net.hpp"
#include "beam/beam_wire.hpp"
#include "core/events.hpp"
#include "util/deadline.hpp"
#include "util/json.hpp"
#include "util/open_files.hpp"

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

// Bytes written to `fd` that the peer has not yet acknowledged.
std::size_t unacknowledged(int fd) {
  int queued = 0;
  return ::ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0 ? static_cast<std::size_t>(queued) : 0;
}

// Writes all of `data` and waits until the peer has taken it, before
// `deadline`; false on error, time-out or stop (`stop_fd` readable), or when
// the peer takes nothing for kBeamStallLimit. Progress is what the peer
// acknowledges, not what the send buffer accepts, as the buffer may grow.
bool write_all(int fd, const std::string& data, Clock::time_point deadline, int stop_fd) {
  std::size_t done = 0, taken = 0;
  auto stall = Clock::now() + kBeamStallLimit;
  for (;;) {
    if (done < data.size()) {
      ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
    auto now = Clock::now();
    std::size_t acked = done - std::min(done, unacknowledged(fd));
    if (acked > taken) {
      taken = acked;
      stall = now + kBeamStallLimit;
    }
    if (taken == data.size()) return true;
    auto until = std::min(deadline, stall);
    if (now >= until) return false;
    // Room to write wakes the wait; once all is written, nothing does, so
    // the acknowledgements are looked at every 100 ms.
    bool writing = done < data.size();
    pollfd p[2] = {{fd, static_cast<short>(writing ? POLLOUT : 0), 0}, {stop_fd, POLLIN, 0}};
    int rc = ::poll(p, 2, writing ? poll_ms_until(until) : std::min(poll_ms_until(until), 100));
    if (rc < 0 && errno != EINTR) return false;
    if (rc > 0 && (p[1].revents & POLLIN)) return false;
    if (rc > 0 && (p[0].revents & (POLLERR | POLLHUP))) return false;
  }
}

// A connection that has not yet sent the whole request.
struct Caller {
  int fd;
  Clock::time_point deadline;
  std::size_t matched = 0;
};

enum class Heard { Waiting, Request, Refused };

// Reads no further than the request's end, so the payload can follow at once.
Heard read_request(Caller& c) {
  char buf[kBeamRequest.size()];
  ssize_t n = ::recv(c.fd, buf, kBeamRequest.size() - c.matched, MSG_DONTWAIT);
  if (n < 0) return errno == EAGAIN || errno == EINTR ? Heard::Waiting : Heard::Refused;
  if (n == 0) return Heard::Refused;
  if (kBeamRequest.substr(c.matched, static_cast<std::size_t>(n)) != std::string_view(buf, n))
    return Heard::Refused;
  c.matched += static_cast<std::size_t>(n);
  return c.matched == kBeamRequest.size() ? Heard::Request : Heard::Waiting;
}

void emit_share_ended(const AppHandle& app, std::uint16_t port, bool delivered) {
  if (!app) return;
  Json event;
  event["port"] = port;
  event["delivered"] = delivered;
  (void)emit_event_value(*app, "beam://share-ended", event);
}

}  // namespace

void beam_share_loop(int listener, std::string payload, std::string name, std::uint16_t port,
                     StopReceiver stop, AppHandle app) {
  int announce = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (announce < 0 || ::bind(announce, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    if (announce >= 0) ::close(announce);
    ::close(listener);
    emit_share_ended(app, port, false);
    return;
  }
  int on = 1;
  ::setsockopt(announce, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  const std::string text = build_announcement(name, port);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kBeamPort);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);

  // The payload goes out framed, so a receiver can tell it whole.
  payload.insert(0, build_payload_header(payload));
  int stop_fd = stop->poll_fd();
  std::mt19937 rng{std::random_device{}()};
  auto next_tick = Clock::now();
  std::deque<Caller> callers;  // oldest first
  std::vector<pollfd> fds;
  bool delivered = false;
  auto listen_again = Clock::time_point{};
  for (;;) {
    auto wake = next_tick;
    bool resting = Clock::now() < listen_again;
    if (resting) wake = std::min(wake, listen_again);
    // A negative descriptor is passed over.
    fds.assign({{stop_fd, POLLIN, 0}, {resting ? -1 : listener, POLLIN, 0}});
    for (const auto& c : callers) {
      fds.push_back({c.fd, POLLIN, 0});
      wake = std::min(wake, c.deadline);
    }
    int rc = ::poll(fds.data(), fds.size(), poll_ms_until(wake));
    if (rc < 0 && errno != EINTR) break;
    auto now = Clock::now();
    bool heard = false;
    for (std::size_t i = 0; i < callers.size(); ++i)
      heard = heard || (rc > 0 && (fds[2 + i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ||
              now >= callers[i].deadline;
    bool ready[4] = {stop->fired(), now >= next_tick, rc > 0 && (fds[1].revents & POLLIN) != 0, heard};
    int which = pick(ready, 4, rng);
    if (which == 0) break;
    if (which == 1) {
      ::sendto(announce, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      next_tick += std::chrono::seconds(2);  // late ticks follow back to back
      continue;
    }
    if (which == 2) {
      int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (peer < 0) {
        // Out of descriptors with a connection waiting: the oldest silent one
        // makes room, as a crowd's would; with none to drop, the listener
        // rests a moment rather than wake at once for the same connection.
        if (is_resource_error(errno)) {
          if (!callers.empty()) {
            ::close(callers.front().fd);
            callers.pop_front();
          } else {
            listen_again = now + kBeamAcceptRest;
          }
        }
        continue;
      }
      // A crowd of silent connections makes room: the oldest goes first.
      if (callers.size() >= kBeamMaxCallers) {
        ::close(callers.front().fd);
        callers.pop_front();
      }
      callers.push_back({peer, now + kBeamRequestLimit});
      continue;
    }
    if (which != 3) continue;
    // Each caller in turn; revents no longer line up once one is dropped.
    std::deque<Caller> still;
    bool stopped = false;
    for (auto& c : callers) {
      if (delivered || stopped) {
        still.push_back(c);
        continue;
      }
      Heard h = now >= c.deadline ? Heard::Refused : read_request(c);
      if (h == Heard::Waiting) {
        still.push_back(c);
        continue;
      }
      if (h == Heard::Request) {
        delivered = write_all(c.fd, payload, Clock::now() + kBeamWriteLimit, stop_fd) &&
                    ::shutdown(c.fd, SHUT_WR) == 0;
        stopped = !delivered && stop->fired();
      }
      ::close(c.fd);
    }
    callers.swap(still);
    if (delivered || stopped) break;
  }
  for (const auto& c : callers) ::close(c.fd);
  ::close(listener);
  ::close(announce);
  emit_share_ended(app, port, delivered);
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
    (void)emit_event_value(*app, "beam://discovered", event);
  }
  ::close(sock);
}

}  // namespace vx
