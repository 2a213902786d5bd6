#include "syslog/receiver.hpp"

#include <fmt/format.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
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
constexpr std::size_t kBatch = 128;
constexpr std::size_t kSlot = 65535;
// Events handed on at once.
constexpr std::size_t kEventBatch = 256;
// The pause of the event writer after a small batch: a steady trickle is
// written a few messages at a time. The reader never pauses (a burst that
// lands in a pause of the reader overflows the socket); the writer's pause
// costs only memory, the backlog holding what arrives meanwhile.
constexpr auto kWritePause = std::chrono::milliseconds(20);

// The kernel's count of datagrams it dropped on a socket (its queue was
// full); nullopt when it cannot be read.
std::optional<std::uint32_t> socket_drops(int fd) {
  std::uint32_t mem[SK_MEMINFO_VARS] = {};
  socklen_t len = sizeof mem;
  if (::getsockopt(fd, SOL_SOCKET, SO_MEMINFO, mem, &len) != 0 || len <= SK_MEMINFO_DROPS * sizeof mem[0])
    return std::nullopt;
  return mem[SK_MEMINFO_DROPS];
}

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
  bool writer_waits = false;  // waiting for data, not pausing
  // The socket, open while !closed, and the kernel's drops counted so far
  // (from its bind: what it lost before the reader ran is lost too). The
  // writer reads the kernel's count with each batch it takes: drops come
  // from a full queue, which the reader then empties, so a batch always
  // follows them; the close reads the last.
  int fd = -1;
  std::uint32_t kernel_drops = 0;

  // Under `mu`.
  void count_kernel_drops() {
    if (closed || fd < 0) return;
    if (auto d = socket_drops(fd)) {
      dropped += static_cast<std::uint32_t>(*d - kernel_drops);  // the counter wraps
      kernel_drops = *d;
    }
  }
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
      backlog->writer_waits = true;
      backlog->ready.wait(lk, [&] { return !backlog->ends.empty() || backlog->dropped || backlog->closed; });
      backlog->writer_waits = false;
      backlog->count_kernel_drops();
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
    if (ends.size() < kEventBatch) {
      std::unique_lock lk(backlog->mu);
      backlog->ready.wait_for(lk, kWritePause, [&] { return backlog->closed; });
    }
  }
  (void)emit_empty_event(*app, "syslog://stopped");
}

// What the socket still holds once the receiver stops, counted without
// reading it as messages. Connected to its own port first, so that no
// datagram from anyone else can land between the count and the close: the
// kernel refuses those instead, and the sender is told.
std::uint64_t close_queue(int fd) {
  sockaddr_in self{};
  socklen_t len = sizeof self;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len) == 0 && self.sin_family == AF_INET) {
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::connect(fd, reinterpret_cast<const sockaddr*>(&self), sizeof self);
  }
  // Read in place, truncated: only their number matters.
  std::array<char, 1> byte{};
  std::array<iovec, kBatch> iov{};
  std::array<mmsghdr, kBatch> msgs{};
  for (std::size_t i = 0; i < kBatch; ++i) {
    iov[i] = {byte.data(), byte.size()};
    msgs[i].msg_hdr.msg_iov = &iov[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
  }
  std::uint64_t n = 0;
  for (;;) {
    // Non-blocking: a shut socket with an empty queue answers EAGAIN, so
    // every datagram read here is a sender's, empty ones included.
    int got = ::recvmmsg(fd, msgs.data(), kBatch, MSG_DONTWAIT, nullptr);
    if (got > 0) {
      n += static_cast<std::uint64_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return n;
  }
}

// Wakes the reader blocked on the socket when the stop fires: shutting the
// socket's reading side ends a blocked read. Forgotten before the socket
// closes, so a late stop never reaches a descriptor number reused meanwhile.
struct ReadWaker {
  std::mutex mu;
  int fd = -1;
  void wake() {
    std::lock_guard lk(mu);
    if (fd >= 0) ::shutdown(fd, SHUT_RD);
  }
  void forget() {
    std::lock_guard lk(mu);
    fd = -1;
  }
};

}  // namespace

void syslog_receive(UdpListener l, AppHandle app, std::size_t backlog_bytes) {
  auto backlog = std::make_shared<Backlog>();
  const int fd = l.sock->get();
  backlog->fd = fd;
  try {
    Runtime::get().spawn_long([backlog, app] { emit_loop(backlog, app); });
  } catch (const std::exception&) {
    l.sock->reset();
    (void)emit_empty_event(*app, "syslog://stopped");
    return;
  }
  auto waker = std::make_shared<ReadWaker>();
  waker->fd = fd;
  // However the loop ends (a stop, or a failure that escapes it), the port
  // is let go and what was received still becomes events, then "stopped".
  struct Closing {
    UdpListener& l;
    Backlog& backlog;
    ReadWaker& waker;
    ~Closing() {
      waker.forget();
      {
        std::uint64_t unread = close_queue(backlog.fd);
        std::lock_guard lk(backlog.mu);
        backlog.dropped += unread;
        backlog.count_kernel_drops();
        backlog.closed = true;
      }
      // Closed here, not by the last copy of the listener, so the port is
      // free when the receiver returns.
      l.sock->reset();
      backlog.ready.notify_one();
    }
  } closing{l, *backlog, *waker};
  l.stop->on_stop([waker] { waker->wake(); });

  std::vector<char> buf(kBatch * kSlot);
  std::vector<iovec> iov(kBatch);
  std::vector<mmsghdr> msgs(kBatch);
  // A sender's address comes with each datagram, never with the end a
  // shut socket reads: that is how an empty datagram is told from it.
  std::vector<sockaddr_storage> from(kBatch);
  for (std::size_t i = 0; i < kBatch; ++i) {
    iov[i] = {buf.data() + i * kSlot, kSlot};
    msgs[i].msg_hdr.msg_iov = &iov[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
  }
  while (!l.stop->fired()) {
    // Blocks in the kernel until a datagram comes (or the stop), then takes
    // whatever else is queued with it: no wait of our own with the socket
    // unread, which a burst would overflow.
    for (std::size_t i = 0; i < kBatch; ++i) {
      msgs[i].msg_hdr.msg_name = &from[i];
      msgs[i].msg_hdr.msg_namelen = sizeof from[i];
    }
    int got = ::recvmmsg(fd, msgs.data(), kBatch, MSG_WAITFORONE, nullptr);
    if (got < 0) {
      // Not a lack of data (the read blocks): wait for the stop rather than spin.
      if (errno != EINTR) l.stop->wait_for(std::chrono::milliseconds(100));
      continue;
    }
    bool wake_writer = false;
    {
      std::lock_guard lk(backlog->mu);
      for (int i = 0; i < got; ++i) {
        // The shut socket's end, once stopped: no datagram.
        if (msgs[i].msg_len == 0 && msgs[i].msg_hdr.msg_namelen == 0) continue;
        if (backlog->bytes.size() + msgs[i].msg_len > backlog_bytes) {
          backlog->dropped += 1;
          continue;
        }
        backlog->bytes.append(buf.data() + static_cast<std::size_t>(i) * kSlot, msgs[i].msg_len);
        backlog->ends.push_back(backlog->bytes.size());
      }
      // A writer pausing after a small batch is left to its pause.
      wake_writer = backlog->writer_waits;
    }
    if (wake_writer) backlog->ready.notify_one();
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
  return Json{{"stopped", stop.has_value()}};
}

}  // namespace

void register_syslog_commands(Catalogue& c) {
  c.state<SyslogState>();
  c.task("syslog_start", syslog_start).args({arg::u16("port")}).streams("syslog_stop");
  c.quick("syslog_stop", syslog_stop);
}

}  // namespace vx
