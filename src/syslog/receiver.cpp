#include "syslog/receiver.hpp"

#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/events.hpp"
#include "core/runtime.hpp"
#include "stream/udp_listener.hpp"
#include "syslog/message_json.hpp"
#include "syslog/parse.hpp"

namespace vx {

namespace {

// Datagrams taken per system call; each slot holds the largest datagram.
constexpr std::size_t kBatch = 32;
constexpr std::size_t kSlot = 65535;
// Events handed on at once.
constexpr std::size_t kEventBatch = 256;
// The pause after the socket ran dry, before it is waited on again.
constexpr auto kTricklePause = std::chrono::milliseconds(20);

// Datagrams read but not yet turned into events. The reader only copies
// bytes in, so the socket is drained at full speed while a burst is parsed
// and written behind it, in order.
struct Backlog {
  std::mutex mu;
  std::condition_variable ready;
  std::string bytes;  // datagrams back to back
  std::vector<std::size_t> ends;
  std::uint64_t dropped = 0;  // since the last report
  bool closed = false;
};

void emit_loop(std::shared_ptr<Backlog> backlog, AppHandle app) {
  std::string bytes;
  std::vector<std::size_t> ends;
  std::vector<std::string> events;
  std::uint64_t dropped = 0;
  events.reserve(kEventBatch);
  for (;;) {
    bytes.clear();
    ends.clear();
    {
      std::unique_lock lk(backlog->mu);
      backlog->ready.wait(lk, [&] { return !backlog->ends.empty() || backlog->dropped || backlog->closed; });
      if (backlog->ends.empty() && !backlog->dropped) break;
      bytes.swap(backlog->bytes);
      ends.swap(backlog->ends);
      dropped = std::exchange(backlog->dropped, 0);
    }
    std::size_t from = 0;
    for (std::size_t end : ends) {
      std::string_view data(bytes.data() + from, end - from);
      from = end;
      events.push_back(dump_json(syslog_message_json(parse_syslog_datagram(data))));
      if (events.size() == kEventBatch) {
        (void)emit_event_batch(*app, "syslog://message", events);
        events.clear();
      }
    }
    if (!events.empty()) (void)emit_event_batch(*app, "syslog://message", events);
    events.clear();
    if (dropped) (void)emit_event_value(*app, "syslog://dropped", Json{{"count", dropped}});
  }
  (void)emit_empty_event(*app, "syslog://stopped");
}

}  // namespace

void syslog_receive(UdpListener l, AppHandle app, std::size_t backlog_bytes) {
  auto backlog = std::make_shared<Backlog>();
  try {
    Runtime::get().spawn_long([backlog, app] { emit_loop(backlog, app); });
  } catch (const std::exception&) {
    l.sock->reset();
    (void)emit_empty_event(*app, "syslog://stopped");
    return;
  }
  // However the loop ends (a stop, or a failure that escapes it), the port
  // is let go and what was received still becomes events, then "stopped".
  struct Closing {
    UdpListener& l;
    Backlog& backlog;
    ~Closing() {
      // Closed here, not by the last copy of the listener, so the port is
      // free when the receiver returns.
      l.sock->reset();
      {
        std::lock_guard lk(backlog.mu);
        backlog.closed = true;
      }
      backlog.ready.notify_one();
    }
  } closing{l, *backlog};
  std::vector<char> buf(kBatch * kSlot);
  std::vector<iovec> iov(kBatch);
  std::vector<mmsghdr> msgs(kBatch);
  for (std::size_t i = 0; i < kBatch; ++i) {
    iov[i] = {buf.data() + i * kSlot, kSlot};
    msgs[i].msg_hdr.msg_iov = &iov[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
  }
  for (;;) {
    UdpWake w = wait_datagram(l);
    if (w.stopped) break;
    if (w.polled <= 0) continue;
    // Drain what is queued, a batch at a time, checking the stop between.
    bool trickle = false;
    while (!l.stop->fired()) {
      int got = ::recvmmsg(l.sock->get(), msgs.data(), kBatch, MSG_DONTWAIT, nullptr);
      if (got <= 0) break;
      {
        std::lock_guard lk(backlog->mu);
        for (int i = 0; i < got; ++i) {
          if (backlog->bytes.size() + msgs[i].msg_len > backlog_bytes) {
            backlog->dropped += static_cast<std::uint64_t>(got - i);
            break;
          }
          backlog->bytes.append(buf.data() + static_cast<std::size_t>(i) * kSlot, msgs[i].msg_len);
          backlog->ends.push_back(backlog->bytes.size());
        }
      }
      backlog->ready.notify_one();
      if (static_cast<std::size_t>(got) < kBatch) {
        trickle = true;
        break;
      }
    }
    // A steady trickle is taken a few datagrams at a time: a wake-up and a
    // hand-over per datagram cost more than the datagram. The socket's
    // buffer holds far more than arrives meanwhile; a stop ends the pause.
    if (trickle) l.stop->wait_for(kTricklePause);
  }
}

namespace {

constexpr auto kSyslogCloseLimit = std::chrono::seconds(2);

Json syslog_start(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<SyslogState>();
  std::uint16_t port = command_arg_u16(inv, "port");
  {
    // Its own port would only fail to bind: say what holds it.
    std::lock_guard lk(state.mutex);
    if (state.stop && port != 0 && state.port == port)
      throw CommandError(fmt::format("The syslog receiver is already running on port {}", port));
  }

  // A large queue rides out bursts while events are being written.
  UdpListener l = open_udp_listener(port, 8 << 20);
  if (!l.sock) throw CommandError(l.error);
  auto closed = std::make_shared<std::promise<void>>();
  std::optional<StopSender> replaced;
  {
    std::lock_guard lk(state.mutex);
    replaced = std::exchange(state.stop, l.sender);
    state.port = l.port;
    state.closed = closed->get_future().share();
  }
  if (replaced) replaced->send();
  Runtime::get().spawn_long([l, app, closed] {
    // Set whatever becomes of the receiver: a stop waits for it.
    struct Done {
      std::shared_ptr<std::promise<void>> p;
      ~Done() { p->set_value(); }
    } done{closed};
    syslog_receive(l, app);
  });
  return l.port;
}

Json syslog_stop(Invocation& inv) {
  auto& state = inv.state<SyslogState>();
  std::optional<StopSender> stop;
  std::shared_future<void> closed;
  {
    std::lock_guard lk(state.mutex);
    stop.swap(state.stop);
    closed = std::exchange(state.closed, {});
  }
  if (stop) stop->send();
  // The loop only copies bytes between its checks of the stop, so this is
  // short; the bound keeps a stuck loop from holding the caller.
  if (closed.valid()) closed.wait_for(kSyslogCloseLimit);
  return nullptr;
}

}  // namespace

void register_syslog_commands(Catalogue& c) {
  c.state<SyslogState>();
  c.task("syslog_start", syslog_start).args({arg::u16("port")}).streams("syslog_stop");
  c.quick("syslog_stop", syslog_stop);
}

}  // namespace vx
