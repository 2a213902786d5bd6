#include "tftp/server.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <utility>

#include "core/events.hpp"
#include "core/runtime.hpp"
#include "stream/udp_listener.hpp"
#include "tftp/packet.hpp"
#include "tftp/transfer.hpp"
#include "util/os_error.hpp"

namespace vx {

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

// Write requests refused by a read-only server are each answered, but
// reported at most once a second: the ones in between are counted and the
// count is reported when the second is over.
struct RefusedWrites {
  static constexpr std::chrono::seconds kEvery{1};
  Clock::time_point quiet_until{};
  std::uint64_t held = 0;
  std::string filename, peer;  // of the last one held
};

struct Server {
  UdpListener listener;
  std::shared_ptr<ServedDir> dir;
  bool writable = false;
  AppHandle app;
  std::shared_ptr<TftpState> state;
  std::shared_ptr<TftpTransfers> transfers;
};

constexpr const char* kWritesDisabled = "writes disabled on this server";

void report_refused_writes(const Server& srv, RefusedWrites& r, Clock::time_point now) {
  if (!r.held || now < r.quiet_until) return;
  std::string error = fmt::format("{} ({} more write requests refused)", kWritesDisabled, r.held);
  emit_tftp_transfer(*srv.app, next_tftp_transfer_id(), r.filename, "write", r.peer, 0, "error", &error);
  r.held = 0;
  r.quiet_until = now + RefusedWrites::kEvery;
}

void refuse_write(const Server& srv, RefusedWrites& r, const TftpPeer& peer, const std::string& filename) {
  send_tftp_error(peer, 2, "writes disabled");
  auto now = Clock::now();
  if (now >= r.quiet_until && !r.held) {
    std::string error = kWritesDisabled;
    emit_tftp_transfer(*srv.app, next_tftp_transfer_id(), filename, "write", tftp_peer_text(peer), 0, "error",
                       &error);
    r.quiet_until = now + RefusedWrites::kEvery;
    return;
  }
  ++r.held;
  r.filename = filename;
  r.peer = tftp_peer_text(peer);
}

// Transfers waiting for their client's first answer. Their sockets are
// watched through one epoll descriptor, which the listener polls beside its
// own socket.
class Openings {
 public:
  Openings() : ep_(::epoll_create1(EPOLL_CLOEXEC)) {}
  int poll_fd() const { return ep_.get(); }

  void add(std::unique_ptr<TftpOpening> o) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = next_;
    if (::epoll_ctl(ep_.get(), EPOLL_CTL_ADD, o->sock.get(), &ev) != 0)
      return tftp_end_opening(*o, kTftpBusy);
    waiting_.emplace(next_++, std::move(o));
  }

  // The client's first answers, the transfers ended from outside and the
  // waits that ran out.
  void serve(const Server& srv) {
    epoll_event evs[64];
    int n = ::epoll_wait(ep_.get(), evs, 64, 0);
    for (int i = 0; i < n; ++i) {
      auto it = waiting_.find(evs[i].data.u64);
      if (it != waiting_.end()) answer(srv, it);
    }
    auto now = std::chrono::steady_clock::now();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      auto& o = *it->second;
      if (o.in.slot->end() != TftpSlot::End::Running) {
        tftp_end_opening(o);
        it = waiting_.erase(it);
      } else if (o.deadline <= now && !tftp_opening_timed_out(o)) {
        it = waiting_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Milliseconds until the next wait runs out, or -1.
  int timeout() const {
    if (waiting_.empty()) return -1;
    auto next = std::ranges::min_element(waiting_, {}, [](const auto& w) { return w.second->deadline; });
    auto left = std::chrono::ceil<std::chrono::milliseconds>(next->second->deadline -
                                                             std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
  }

  // The server stopped: every waiting transfer ends and its client is told.
  void end_all() {
    for (auto& [key, o] : waiting_) tftp_end_opening(*o);
    waiting_.clear();
  }

 private:
  using Waiting = std::map<std::uint64_t, std::unique_ptr<TftpOpening>>;

  void answer(const Server& srv, Waiting::iterator it) {
    auto& o = *it->second;
    if (o.in.slot->end() != TftpSlot::End::Running) return;  // ended below
    char buf[1024];
    ssize_t got = ::recv(o.sock.get(), buf, sizeof buf, MSG_DONTWAIT);
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) return;
      // Refused by the client's host: sent again at once, as on a time-out.
      if (!tftp_opening_timed_out(o)) waiting_.erase(it);
      return;
    }
    std::shared_ptr<TftpOpening> on(std::move(it->second));
    waiting_.erase(it);
    ::epoll_ctl(ep_.get(), EPOLL_CTL_DEL, on->sock.get(), nullptr);
    if (!srv.transfers->answered(on->in.slot)) {
      bool ended = on->in.slot->end() != TftpSlot::End::Running;
      return tftp_end_opening(*on, ended ? nullptr : kTftpBusy);
    }
    try {
      Runtime::get().spawn_long([on, first = std::string(buf, static_cast<std::size_t>(got))]() mutable {
        tftp_run_transfer(*on, std::move(first));
        on.reset();
      });
    } catch (const std::exception&) {
      // No room to queue it: this transfer fails, the server goes on.
      tftp_end_opening(*on, kTftpBusy);
    }
  }

  UniqueFd ep_;
  std::uint64_t next_ = 0;
  Waiting waiting_;
};

void handle(const Server& srv, Openings& openings, RefusedWrites& refused, const TftpPeer& peer,
            std::string_view bytes) {
  auto pkt = parse_tftp_packet(bytes);
  auto* req = std::get_if<TftpRequest>(&pkt);
  if (!req) return send_tftp_error(peer, 4, "illegal TFTP operation");
  if (req->write && !srv.writable) return refuse_write(srv, refused, peer, req->filename);
  // Beyond the bounds the request is answered and forgotten: a flood costs
  // one datagram each, never a thread or a file.
  auto admitted = srv.transfers->admit(peer.addr);
  if (!admitted.slot) {
    if (admitted.refusal) send_tftp_error(peer, 0, admitted.refusal);
    return;
  }
  TftpTransferInput in{srv.dir, req->filename, peer, srv.app, srv.transfers, admitted.slot};
  if (auto o = tftp_open_transfer(std::move(in), req->write)) openings.add(std::move(o));
}

// Failures of the listening socket that will not pass by themselves.
bool fatal_receive_error(int err) {
  return err == EBADF || err == ENOTSOCK || err == EINVAL || err == EFAULT;
}

// The listener cannot go on: the front end learns it, the state no longer
// says running, and its transfers end.
void listener_died(const Server& srv, Openings& openings, int err) {
  {
    std::lock_guard lk(srv.state->mutex);
    if (srv.state->stop && srv.state->stop->channel == srv.listener.stop) srv.state->stop.reset();
  }
  srv.transfers->stop_all();
  openings.end_all();
  (void)emit_string_event(*srv.app, "tftp://stopped",
                          fmt::format("TFTP server stopped: {}", os_error_text(err)));
}

void tftp_server_loop(Server srv) {
  char buf[1024];
  RefusedWrites refused;
  Openings openings;
  if (openings.poll_fd() < 0) return listener_died(srv, openings, errno);
  for (;;) {
    int timeout = openings.timeout();
    if (refused.held) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(refused.quiet_until - Clock::now()).count();
      int until = static_cast<int>(std::max<long long>(left, 0));
      timeout = timeout < 0 ? until : std::min(timeout, until);
    }
    pollfd fds[3] = {{srv.listener.sock->get(), POLLIN, 0},
                     {srv.listener.stop->poll_fd(), POLLIN, 0},
                     {openings.poll_fd(), POLLIN, 0}};
    int polled = ::poll(fds, 3, timeout);
    int err = errno;
    if (srv.listener.stop->fired()) {
      // Nothing counted is lost; the socket closes with its last owner.
      openings.end_all();
      refused.quiet_until = {};
      return report_refused_writes(srv, refused, Clock::now());
    }
    report_refused_writes(srv, refused, Clock::now());
    if (polled < 0) {
      if (err == EINTR || err == ENOMEM) continue;
      return listener_died(srv, openings, err);
    }
    if (fds[0].revents & POLLNVAL) return listener_died(srv, openings, EBADF);
    openings.serve(srv);
    if (!(fds[0].revents & (POLLIN | POLLERR))) continue;
    // A few at a time, so a flood leaves the waiting transfers their turn;
    // none once stopped.
    for (int i = 0; i < 16 && !srv.listener.stop->fired(); ++i) {
      TftpPeer peer;
      peer.len = sizeof peer.addr;
      ssize_t got = ::recvfrom(srv.listener.sock->get(), buf, sizeof buf, MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&peer.addr), &peer.len);
      if (got < 0) {
        if (fatal_receive_error(errno)) return listener_died(srv, openings, errno);
        break;
      }
      try {
        handle(srv, openings, refused, peer,
               std::string_view(buf, std::min<std::size_t>(static_cast<std::size_t>(got), sizeof buf)));
      } catch (const std::bad_alloc&) {
        // Out of memory for one request: the peer hears so, the server goes on.
        send_tftp_out_of_memory(peer);
      }
    }
  }
}

Json tftp_start(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto state = inv.state_ptr<TftpState>();
  std::string dir = command_arg_string(inv, "dir", Nul::Refused);
  std::uint16_t port = command_arg_u16(inv, "port");
  bool writable = command_arg_bool(inv, "writable");

  struct stat st = {};
  if (::stat(dir.c_str(), &st) != 0)
    throw CommandError(fmt::format("Cannot access directory '{}': {}", dir, os_error_text(errno)));
  if (!S_ISDIR(st.st_mode)) throw CommandError(fmt::format("'{}' is not a directory", dir));
  std::error_code ec;
  auto canonical = fs::canonical(dir, ec);
  if (ec)
    throw CommandError(fmt::format("Cannot resolve directory '{}': {}", dir, os_error_text(ec.value())));
  // Refused here, not one transfer at a time once clients are told "file not found".
  if (::faccessat(AT_FDCWD, canonical.c_str(), R_OK | X_OK, AT_EACCESS) != 0)
    throw CommandError(fmt::format("Cannot serve {}: this user has no read permission on the folder", dir));
  if (writable && ::faccessat(AT_FDCWD, canonical.c_str(), W_OK, AT_EACCESS) != 0)
    throw CommandError(
        fmt::format("Cannot serve {} for uploads: this user has no write permission on the folder", dir));
  auto served = ServedDir::open(canonical.string());
  if (!served) throw CommandError(fmt::format("Cannot access directory '{}': {}", dir, served.error().text));

  // Room for about half a second of a fast flood, so that a request is not
  // lost while the listener is not running.
  UdpListener l = open_udp_listener(port, 1 << 20);
  if (!l.sock) throw CommandError(l.error);
  StopReceiver receiver = l.stop;
  auto transfers = std::make_shared<TftpTransfers>(inv.setting<TftpLimits>());
  // Stopping or replacing the server ends its transfers too.
  receiver->on_stop([transfers] { transfers->stop_all(); });
  std::optional<StopSender> replaced;
  {
    // What it serves changes with the stop handle, so a status never mixes two servers.
    std::lock_guard lk(state->mutex);
    replaced = std::exchange(state->stop, l.sender);
    state->dir = canonical.string();
    state->port = l.port;
    state->writable = writable;
  }
  if (replaced) replaced->send();
  Server srv{l, *served, writable, app, state, transfers};
  try {
    Runtime::get().spawn_long([srv] { tftp_server_loop(srv); });
  } catch (const std::system_error& e) {
    {
      std::lock_guard lk(state->mutex);
      if (state->stop && state->stop->channel == receiver) state->stop.reset();
    }
    receiver->send();
    throw CommandError::os(e.code().value());
  }
  return l.port;
}

// The server as it runs, or {"running": false}.
Json tftp_status(Invocation& inv) {
  auto& state = inv.state<TftpState>();
  std::lock_guard lk(state.mutex);
  if (!state.stop) return Json{{"running", false}};
  return Json{{"running", true}, {"dir", state.dir}, {"port", state.port}, {"writable", state.writable}};
}

Json tftp_stop(Invocation& inv) {
  auto& state = inv.state<TftpState>();
  take_stop(state.mutex, state.stop);
  return nullptr;
}

}  // namespace

void register_tftp_commands(Catalogue& c) {
  c.state<TftpState>();
  c.setting<TftpLimits>([] { return TftpLimits{}; });
  c.task("tftp_start", tftp_start)
      .args({arg::text("dir"), arg::u16("port"), arg::boolean("writable")})
      .streams();
  c.quick("tftp_stop", tftp_stop);
  c.quick("tftp_status", tftp_status);
}

}  // namespace vx
