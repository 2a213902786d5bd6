#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "beam/beam.hpp"
#include "beam/beam_net.hpp"
#include "beam/beam_wire.hpp"
#include "core/runtime.hpp"
#include "util/fd.hpp"
#include "util/os_error.hpp"
#include "util/result.hpp"

namespace vx {

namespace {

// How long a stopped listener's loop may take to close its socket.
constexpr auto kListenerRelease = std::chrono::seconds(1);

// The loops wait on the stop's descriptor: one that cannot be made would
// leave a loop no stop reaches. errno, or 0 once it is there.
int stop_descriptor_error(StopChannel& stop) {
  errno = 0;
  if (stop.poll_fd() >= 0) return 0;
  return errno ? errno : EMFILE;
}

// Whether announcements can leave at all: connecting a datagram socket looks
// up the route of the limited broadcast without sending anything, so a link
// without one fails the share instead of sharing to nobody.
Result<void> announce_route() {
  UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return os_failure(errno);
  int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kBeamPort);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return os_failure(errno);
  return {};
}

Json beam_start_share(Invocation& inv) {
  auto app = command_arg_app_handle(inv);
  auto& state = inv.state<BeamState>();
  auto payload = command_arg_string(inv, "payload");
  auto name = command_arg_string(inv, "name");
  // A share whose name a listener must ignore could never be found.
  if (name.empty() || name.size() > kBeamMaxName)
    throw CommandError(fmt::format("Share name must be 1 to {} bytes long", kBeamMaxName));
  take_stop(state.share_mutex, state.share_stop);

  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int on = 1;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || ::listen(fd, 128) != 0) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    throw CommandError(fmt::format("failed to bind TCP listener: {}", os_error_text(err)));
  }
  socklen_t len = sizeof any;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&any), &len) != 0) {
    int err = errno;
    ::close(fd);
    throw CommandError(fmt::format("failed to get local address: {}", os_error_text(err)));
  }
  std::uint16_t port = ntohs(any.sin_port);
  if (auto route = announce_route(); !route) {
    ::close(fd);
    throw CommandError(fmt::format("cannot announce the share on this network: {}", route.error().text));
  }
  auto signal = make_stop_signal();
  StopSender sender = signal.first;
  StopReceiver receiver = signal.second;
  if (int err = stop_descriptor_error(*receiver)) {
    ::close(fd);
    throw CommandError(os_error_text(err));
  }
  // The loop takes the stop's receiver (and its descriptor) along: the
  // future kept in the state holds the callable until the next start.
  auto done = spawn_long_future([fd, payload = std::move(payload), name = std::move(name), port, receiver,
                                 app]() mutable {
                beam_share_loop(fd, std::move(payload), std::move(name), port, std::move(receiver), app);
              }).share();
  {
    std::lock_guard lk(state.share_mutex);
    state.share_done = done;
  }
  replace_stop(state.share_mutex, state.share_stop, sender);
  return port;
}

// Stops a loop and answers once it has let go of its socket.
bool stop_and_wait(std::mutex& mu, std::optional<StopSender>& stop, const std::shared_future<void>& done) {
  std::shared_future<void> loop;
  {
    std::lock_guard lk(mu);
    loop = done;
  }
  bool found = take_stop(mu, stop);
  if (loop.valid()) loop.wait_for(kListenerRelease);
  return found;
}

Json beam_stop_share(Invocation& inv) {
  auto& state = inv.state<BeamState>();
  return Json{{"stopped", stop_and_wait(state.share_mutex, state.share_stop, state.share_done)}};
}

Json beam_listen_nearby(Invocation& inv) {
  auto app = command_arg_app_handle(inv);
  auto& state = inv.state<BeamState>();
  take_stop(state.listen_mutex, state.listen_stop);
  std::shared_future<void> previous;
  {
    std::lock_guard lk(state.listen_mutex);
    previous = state.listen_done;
  }
  // A listener we just stopped (here or by beam_stop_listening) lets go of
  // the port as its loop ends; another program holding it is refused at once.
  if (previous.valid()) previous.wait_for(kListenerRelease);

  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kBeamPort);
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    throw CommandError(
        fmt::format("failed to bind UDP listener on port {}: {}", kBeamPort, os_error_text(err)));
  }
  auto signal = make_stop_signal();
  StopSender sender = signal.first;
  StopReceiver receiver = signal.second;
  if (int err = stop_descriptor_error(*receiver)) {
    ::close(fd);
    throw CommandError(os_error_text(err));
  }
  auto done = spawn_long_future([fd, receiver, app]() mutable {
                beam_listen_loop(fd, std::move(receiver), app);
              }).share();
  {
    std::lock_guard lk(state.listen_mutex);
    state.listen_done = done;
  }
  replace_stop(state.listen_mutex, state.listen_stop, sender);
  return nullptr;
}

Json beam_stop_listening(Invocation& inv) {
  auto& state = inv.state<BeamState>();
  return Json{{"stopped", stop_and_wait(state.listen_mutex, state.listen_stop, state.listen_done)}};
}

Json beam_pull_payload(Invocation& inv) {
  auto ip = command_arg_string(inv, "ip", Nul::Refused);
  auto port = command_arg_u16(inv, "port");
  return value_or_throw(beam_pull(ip, port, kBeamPullLimit, inv.asked()));
}

}  // namespace

void register_beam_commands(Catalogue& c) {
  c.state<BeamState>();
  c.quick("beam_start_share", beam_start_share)
      .args({arg::text("payload"), arg::text("name")})
      .streams("beam_stop_share");
  c.quick("beam_stop_share", beam_stop_share);
  c.quick("beam_listen_nearby", beam_listen_nearby).streams("beam_stop_listening");
  c.quick("beam_stop_listening", beam_stop_listening);
  c.task("beam_pull_payload", beam_pull_payload).args({arg::text("ip"), arg::u16("port")});
}

}  // namespace vx
