#include "syslog/receiver.hpp"

#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "lib/events.hpp"
#include "lib/runtime.hpp"
#include "lib/states.hpp"
#include "syslog/parse.hpp"
#include "util/os_error.hpp"

namespace vx {

namespace {

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// Binds UDP on 0.0.0.0:port; the socket, or -1 with errno set.
int bind_udp_any(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A large queue rides out bursts while events are being written.
  int rcvbuf = 8 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

std::uint16_t local_port(int fd, std::uint16_t fallback) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return fallback;
  return ntohs(a.sin_port);
}

void receiver_loop(std::shared_ptr<Fd> sock, StopReceiver stop, AppHandle app) {
  std::vector<char> buf(65535);
  for (;;) {
    pollfd fds[2] = {{sock->fd, POLLIN, 0}, {stop->poll_fd(), POLLIN, 0}};
    int n = ::poll(fds, 2, -1);
    if (stop->fired()) break;
    if (n <= 0) continue;
    // Drain what is queued, checking the stop between datagrams.
    while (!stop->fired()) {
      ssize_t got = ::recv(sock->fd, buf.data(), buf.size(), MSG_DONTWAIT);
      if (got < 0) break;
      auto msg = parse_syslog_datagram(std::string_view(buf.data(), static_cast<std::size_t>(got)));
      emit_event_value(*app, "syslog://message", syslog_message_json(msg));
    }
  }
  emit_empty_event(*app, "syslog://stopped");
}

Json syslog_start(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<SyslogState>("state");
  std::uint16_t port = command_arg_u16(inv, "port");

  int fd = bind_udp_any(port);
  if (fd < 0) throw CommandError(udp_bind_failure_text(port, errno));
  auto sock = std::make_shared<Fd>(fd);
  std::uint16_t bound = local_port(fd, port);
  auto [sender, receiver] = make_stop_signal();
  if (receiver->poll_fd() < 0) throw CommandError::os(errno);
  replace_stop(state.mutex, state.stop, sender);
  Runtime::get().spawn_long([sock, receiver = receiver, app] { receiver_loop(sock, receiver, app); });
  return bound;
}

Json syslog_stop(Invocation& inv) {
  auto& state = inv.state<SyslogState>("state");
  take_stop(state.mutex, state.stop);
  return nullptr;
}

}  // namespace

std::string udp_bind_failure_text(std::uint16_t port, int err) {
  return fmt::format("Failed to bind UDP :{}: {}{}", port, os_error_text(err),
                     port < 1024 ? " \u2014 ports below 1024 need admin/root." : "");
}

void register_syslog_commands(Catalogue& c) {
  c.task("syslog_start", syslog_start);
  c.quick("syslog_stop", syslog_stop);
}

}  // namespace vx
