#include "tftp/transfer.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <list>
#include <new>
#include <optional>
#include <thread>
#include <unordered_map>

#include "core/events.hpp"
#include "core/lookup_loop.hpp"
#include "core/runtime.hpp"
#include "tftp/packet.hpp"
#include "util/byte_reader.hpp"
#include "util/open_files.hpp"
#include "util/os_error.hpp"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::udp;

// The TFTP servers' event loop, apart from the look-ups' so that neither
// waits behind the other's bursts.
LookupLoop& tftp_loop() {
  static auto* loop = new LookupLoop();
  return *loop;
}

// A socket on the client's family with a system-chosen port.
int transfer_socket(const TftpPeer& peer) {
  bool v6 = peer.addr.ss_family == AF_INET6;
  int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_storage local{};
  socklen_t len;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&local);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_any;
    len = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&local);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_ANY);
    len = sizeof(sockaddr_in);
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), len) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void send_from_fresh_socket(const TftpPeer& peer, const char* bytes, std::size_t size) {
  UniqueFd s(transfer_socket(peer));
  if (s.get() < 0) return;
  ::sendto(s.get(), bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&peer.addr),
           peer.len);
}

// The client's address without its port.
std::string address_key(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
    return std::string(reinterpret_cast<const char*>(&in6), sizeof in6);
  }
  const auto& in4 = reinterpret_cast<const sockaddr_in&>(a).sin_addr;
  return std::string(reinterpret_cast<const char*>(&in4), sizeof in4);
}

// DATA without copying its payload; false for any other datagram.
bool data_view(std::string_view d, std::uint16_t& block, std::string_view& payload) {
  if (d.size() < 4 || d[0] != 0 || d[1] != 3) return false;
  block = load_be16(d, 2);
  payload = d.substr(4);
  return true;
}

constexpr const char* kWritesDisabled = "writes disabled on this server";
constexpr const char* kDropped = "dropped: no answer from the client while the server was busy";
constexpr const char* kBackgroundFailed = "background task failed";
// What a download reads ahead, and an upload gathers before it writes.
constexpr std::size_t kChunk = 64 << 10;
constexpr std::uint64_t kWritebackEvery = 8 << 20;

// Events about requests no client answered (refused, dropped, timed out
// before a first answer) are reported one by one up to a budget a second;
// the rest are counted and reported together when the second is over, so a
// flood from sources that never answer costs the front end a few events a
// second however fast it comes.
class Summary {
 public:
  static constexpr auto kEvery = std::chrono::seconds(1);
  using Text = std::string (*)(const std::string& last, std::uint64_t more);
  Summary(const char* direction, std::size_t budget, Text text)
      : direction_(direction), budget_(budget), text_(text) {}

  // Whether `cost` more events may go out one by one now.
  bool loud(Clock::time_point now, std::size_t cost, const App& app) {
    if (stopped_) return true;
    flush(now, app);
    if (now >= until_) {
      until_ = now + kEvery;
      used_ = 0;
    }
    if (held_ || used_ + cost > budget_) return false;
    used_ += cost;
    return true;
  }
  void hold(const App& app, const std::string& filename, const std::string& peer, const std::string& error) {
    if (stopped_) {
      emit_tftp_transfer(app, next_tftp_transfer_id(), filename, direction_, peer, 0, "error", &error);
      return;
    }
    ++held_;
    filename_ = filename;
    peer_ = peer;
    error_ = error;
  }
  // Reports what is held once its second is over.
  void flush(Clock::time_point now, const App& app) {
    if (!held_ || now < until_) return;
    std::string text = text_(error_, held_);
    emit_tftp_transfer(app, next_tftp_transfer_id(), filename_, direction_, peer_, 0, "error", &text);
    held_ = 0;
    until_ = now + kEvery;
    used_ = budget_;  // the summary took this second's place
  }
  std::optional<Clock::time_point> due() const {
    if (!held_) return std::nullopt;
    return until_;
  }
  // The server stopped: nothing counted is lost, and what ends later is
  // reported at once.
  void stop(const App& app) {
    until_ = {};
    flush(Clock::now(), app);
    stopped_ = true;
  }

 private:
  const char* direction_;
  std::size_t budget_;
  Text text_;
  bool stopped_ = false;
  Clock::time_point until_{};
  std::size_t used_ = 0;
  std::uint64_t held_ = 0;
  std::string filename_, peer_, error_;  // of the last one held
};

std::string refused_writes_text(const std::string&, std::uint64_t more) {
  return fmt::format("{} ({} more write requests refused)", kWritesDisabled, more);
}
std::string unanswered_reads_text(const std::string& last, std::uint64_t more) {
  return fmt::format("{} ({} more read requests dropped or refused)", last, more);
}
std::string unanswered_writes_text(const std::string& last, std::uint64_t more) {
  return fmt::format("{} ({} more write requests dropped or refused)", last, more);
}

struct Transfer;

}  // namespace

// Everything below runs on the TFTP loop's one thread: nothing is locked.
struct TftpService::Server : std::enable_shared_from_this<TftpService::Server> {
  Server(asio::io_context& io, Config c, TftpPlaces places)
      : sock(io),
        cfg(std::move(c)),
        max_answered(places.answered),
        max_opening(places.waiting),
        summary_timer(io) {}

  udp::socket sock;
  Config cfg;
  std::size_t max_answered, max_opening;
  std::function<void(const std::string&)> died;
  bool stopped = false;
  std::array<char, 1024> buf{};
  udp::endpoint from;
  std::list<std::shared_ptr<Transfer>> transfers;  // in order of arrival
  Summary refused_writes{"write", 1, refused_writes_text};
  Summary reads{"read", 8, unanswered_reads_text};
  Summary writes{"write", 8, unanswered_writes_text};
  asio::steady_timer summary_timer;
  std::optional<Clock::time_point> summary_due;

  const TftpLimits& limits() const { return cfg.limits; }
  Summary& summary(bool write) { return write ? writes : reads; }
  void fault([[maybe_unused]] std::string_view where) const {
#ifdef VX_TFTP_FAULTS
    if (limits().fault) limits().fault(where);
#endif
  }

  void receive();
  void handle(const TftpPeer& peer, std::string_view bytes);
  void refuse_write(const TftpPeer& peer, const std::string& filename);
  // An event about a request no client answered, or its count.
  void report_unanswered(bool write, const std::string& filename, const std::string& peer,
                         const std::string& error);
  void arm_summaries();
  void stop_now();
  // The listening socket cannot be used any more: the server stops and
  // says why.
  void die(const std::string& why);
  // One ERROR to a client that gets no transfer: from a fresh socket, or
  // from the listening one when no socket is left to make, so that it is
  // never left waiting in silence.
  void refuse(const TftpPeer& peer, std::uint16_t code, std::string_view message);

  // Addresses whose transfers were recently dropped for a newcomer: a
  // flood's sources. Their requests give way first when the line is full.
  std::unordered_map<std::string, Clock::time_point> suspects;
  static constexpr auto kSuspectFor = std::chrono::seconds(10);
  static constexpr std::size_t kMostSuspects = 4096;
  bool suspect(const std::string& address, Clock::time_point now) const {
    auto it = suspects.find(address);
    return it != suspects.end() && now - it->second < kSuspectFor;
  }
  void mark_suspect(const std::string& address, Clock::time_point now);

  // Places: a few per client address, a number whose client has answered
  // and a line waiting for their first answer, both sized from the
  // descriptor budget. A request from an address at its bound replaces that
  // address's oldest unanswered transfer. When every place in the line is
  // taken, the newcomer replaces the oldest that has had its chance to be
  // answered (resent, or past its first round trip), else the oldest from
  // an address whose transfers were dropped lately, else the oldest past an
  // eighth of a round trip; failing all, it is told "busy" at once.
  // Requests from forged addresses, however fast, cannot keep real clients
  // out. A transfer that has been answered is replaced by a newcomer only
  // when every answered place is taken and its client has been silent
  // longest, and for a while (a round trip, from such an address).
  struct Admission {
    bool ok = false;
    const char* refusal = nullptr;  // the ERROR text
  };
  Admission admit(const std::string& address, Clock::time_point now);
  bool room_for_answered(Clock::time_point now, bool make);
  // The client answered for the first time; false when there is no place.
  bool answered(Transfer& t);
  void release(const Transfer& t);
};

namespace {

struct Transfer : std::enable_shared_from_this<Transfer> {
  using Server = TftpService::Server;
  Transfer(std::shared_ptr<Server> s, bool w, std::string name, const TftpPeer& p, std::string relative)
      : srv(std::move(s)),
        write(w),
        filename(std::move(name)),
        peer(p),
        peer_text(tftp_peer_text(p)),
        address(address_key(p.addr)),
        rel(std::move(relative)),
        sock(srv->sock.get_executor()),
        timer(srv->sock.get_executor()) {}

  std::shared_ptr<Server> srv;
  const bool write;
  const std::string filename;
  const TftpPeer peer;
  const std::string peer_text;
  const std::uint64_t id = next_tftp_transfer_id();
  const std::string address;
  const std::string rel;
  udp::socket sock;
  asio::steady_timer timer;
  std::array<char, 1024> buf{};
  unsigned gen = 0;  // a timer set before this number changed has nothing to say

  // Its place.
  bool answered = false, resent = false;
  Clock::time_point first_sent{}, last_heard{};
  // Whether its events go out one by one (judged once, when it would start).
  std::optional<bool> loud;
  bool started = false;
  bool over = false;
  bool busy = false;  // a file job of its own runs on the pool
  struct Note {
    const char* status = nullptr;  // none: ends without an event
    std::uint64_t bytes = 0;
    std::string error;
  } note;

  // A read.
  TftpFirstBlock first;
  std::shared_ptr<UniqueFd> file;
  std::string chunk;  // the file's bytes from chunk_at on
  std::uint64_t chunk_at = 0;
  bool chunk_short = false;  // the file ends within the chunk
  std::string datagram;      // the DATA out, waiting for its ACK
  bool in_flight = false;
  int sends = 0;
  std::uint16_t block = 1;
  std::uint64_t offset = 0;  // acknowledged

  // A write.
  std::shared_ptr<AtomicFile> save;
  std::string pending;
  std::uint64_t received = 0, unflushed = 0;
  std::uint16_t last = 0;

  const TftpLimits& limits() const { return srv->limits(); }
  bool silent_for_a_newcomer(Clock::time_point now) const {
    return resent || (first_sent != Clock::time_point{} && now - first_sent >= limits().first_round_trip);
  }

  void begin();
  bool open_socket();
  // No socket of its own to be had (the descriptors are spent): the client
  // is told "busy" all the same.
  void no_socket() {
    srv->refuse(peer, 0, kTftpBusy);
    end("error", 0, kTftpBusy);
  }
  void send(std::string_view bytes) {
    ::send(sock.native_handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  void receive();
  void on_received(const std::error_code& ec, std::size_t n);
  void on_datagram(std::string_view d);
  void on_timer();
  void arm_timer();
  void start_event(std::uint64_t bytes) {
    started = true;
    emit_tftp_transfer(*srv->cfg.app, id, filename, write ? "write" : "read", peer_text, bytes, "start",
                       nullptr);
  }

  // A read.
  void on_first(Result<TftpFirstBlock> r);
  void send_block();
  void next_block();
  void on_chunk(Result<std::string> r);
  // A write.
  void on_checked(Result<void> r);
  void on_data(std::string_view d);
  void store(bool final);
  void save_failed(const Error& e);

  // Ends the transfer: `status` "done" or "error", or none (no event).
  void end(const char* status, std::uint64_t bytes, std::string error = {});
  // Ended by its server (dropped for a newcomer, or stopped): the client
  // hears why from the transfer's own port.
  void cut(bool dropped) {
    if (dropped) srv->mark_suspect(address, Clock::now());
    const char* why = dropped ? kTftpBusy : kTftpStopped;
    if (sock.is_open())
      send(build_tftp_error(0, why));
    else  // its first block is still being read
      srv->refuse(peer, 0, why);
    end("error", write ? received : offset, dropped ? kDropped : kTftpStopped);
  }
  void finish();

  // Runs a completion of this transfer: whatever escapes it ends the
  // transfer with an error event, and frees its socket and its place.
  template <class F>
  void guarded(F&& f) noexcept {
    try {
      f();
    } catch (const std::exception& e) {
      fail(e.what());
    } catch (...) {
      fail(nullptr);
    }
  }
  void fail(const char* what) noexcept {
    try {
      if (over) return;
      // The client hears it, as the front end does.
      auto text =
          what ? fmt::format("internal error: {}", what) : std::string("internal error: unknown exception");
      if (sock.is_open())
        send(build_tftp_error(0, text));
      else
        srv->refuse(peer, 0, text);
      end("error", write ? received : offset, std::move(text));
    } catch (...) {
      // Out of memory for the event too: the socket and place go all the same.
      if (!over) {
        over = true;
        std::error_code ec;
        sock.close(ec);
        ++gen;  // its timer, if it fires, has nothing to say
        srv->release(*this);
      }
    }
  }

  // Runs `work` on the runtime's pool and `done` with its result back on
  // the loop, unless the transfer has ended meanwhile.
  template <class Work, class Done>
  void off_loop(Work work, Done done) {
    using R = decltype(work());
    busy = true;
    auto self = shared_from_this();
    auto job = [self, ex = sock.get_executor(), work = std::move(work), done]() mutable {
      std::optional<R> r;
      try {
        r.emplace(work());
      } catch (const std::exception&) {
        r.emplace(Error{kBackgroundFailed});
      }
      auto back = [self, r = std::move(*r), done = std::move(done)]() mutable {
        self->busy = false;
        self->guarded([&] {
          if (self->over) return self->finish();
          self->srv->fault("job");
          done(*self, std::move(r));
        });
      };
      // Out of memory for the way back: a few tries, or the transfer would
      // hold its socket and place for good.
      auto held = std::make_shared<decltype(back)>(std::move(back));
      for (int tries = 0; tries < 50; ++tries) {
        try {
          return asio::post(ex, [held] { (*held)(); });
        } catch (const std::exception&) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }
    };
    try {
      Runtime::get().spawn("tftp", std::move(job));
    } catch (const std::exception&) {
      busy = false;
      done(*this, R(Error{kBackgroundFailed}));
    }
  }
};

}  // namespace

// --- Places ---------------------------------------------------------------

TftpService::Server::Admission TftpService::Server::admit(const std::string& address, Clock::time_point now) {
  if (std::ranges::count_if(transfers, [&](const auto& t) { return t->address == address; }) >=
      static_cast<std::ptrdiff_t>(limits().max_per_address)) {
    auto victim =
        std::ranges::find_if(transfers, [&](const auto& t) { return t->address == address && !t->answered; });
    if (victim == transfers.end()) return {false, kTftpTooManyFromAddress};
    (*victim)->cut(true);
  }
  // Once answered it would find no place. The place is made when it is
  // answered: a request that never is takes none.
  if (!room_for_answered(now, false)) return {false, kTftpBusy};
  if (static_cast<std::size_t>(
          std::ranges::count_if(transfers, [](const auto& t) { return !t->answered; })) >= max_opening) {
    const auto floor = limits().first_round_trip / 8;
    auto waiting = [&](auto pred) {
      return std::ranges::find_if(transfers, [&](const auto& t) { return !t->answered && pred(*t); });
    };
    auto victim = waiting([](const Transfer& t) { return t.resent; });
    if (victim == transfers.end())
      victim = waiting([&](const Transfer& t) { return t.silent_for_a_newcomer(now); });
    if (victim == transfers.end())
      victim = waiting([&](const Transfer& t) { return suspect(t.address, now); });
    if (victim == transfers.end())
      victim = waiting([&](const Transfer& t) {
        return t.first_sent != Clock::time_point{} && now - t.first_sent >= floor;
      });
    if (victim == transfers.end()) return {false, kTftpBusy};
    (*victim)->cut(true);
  }
  return {true, nullptr};
}

bool TftpService::Server::room_for_answered(Clock::time_point now, bool make) {
  if (static_cast<std::size_t>(std::ranges::count_if(transfers, [](const auto& t) { return t->answered; })) <
      max_answered)
    return true;
  // The client silent longest, once it has been silent for a while; one
  // from an address whose transfers were dropped lately, after a round trip.
  std::shared_ptr<Transfer> victim;
  for (const auto& t : transfers) {
    if (!t->answered || (victim && t->last_heard >= victim->last_heard)) continue;
    auto silent = now - t->last_heard;
    if (silent >= limits().answered_silence ||
        (silent >= limits().first_round_trip && suspect(t->address, now)))
      victim = t;
  }
  if (!victim) return false;
  if (make) victim->cut(true);
  return true;
}

void TftpService::Server::mark_suspect(const std::string& address, Clock::time_point now) {
  if (suspects.size() >= kMostSuspects && !suspects.contains(address)) {
    std::erase_if(suspects, [&](const auto& s) { return now - s.second >= kSuspectFor; });
    if (suspects.size() >= kMostSuspects) suspects.clear();
  }
  suspects[address] = now;
}

bool TftpService::Server::answered(Transfer& t) {
  if (t.over || !room_for_answered(Clock::now(), true)) return false;
  t.answered = true;
  t.last_heard = Clock::now();
  return true;
}

void TftpService::Server::release(const Transfer& t) {
  transfers.remove_if([&](const auto& p) { return p.get() == &t; });
}

// --- The listener -----------------------------------------------------------

void TftpService::Server::receive() {
  sock.async_receive_from(
      asio::buffer(buf), from, [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
        if (self->stopped) return;
        if (ec) {
          int err = ec.value();
          // Failures of the listening socket that will not pass by themselves.
          if (err == EBADF || err == ENOTSOCK || err == EINVAL || err == EFAULT)
            return self->die(os_error_text(err));
        } else {
          TftpPeer peer;
          peer.len = static_cast<socklen_t>(std::min<std::size_t>(self->from.size(), sizeof peer.addr));
          std::memcpy(&peer.addr, self->from.data(), peer.len);
          try {
            self->fault("request");
            self->handle(peer, std::string_view(self->buf.data(), std::min(n, self->buf.size())));
          } catch (const std::bad_alloc&) {
            // Out of memory for one request: the peer hears so, the server goes on.
            send_tftp_out_of_memory(peer);
          } catch (const std::exception& e) {
            // That request is lost, not the server: its transfer, if any,
            // has ended by itself, and the client hears why.
            try {
              self->refuse(peer, 0, fmt::format("internal error: {}", e.what()));
            } catch (const std::exception&) {
            }
          }
        }
        // One datagram a turn: the transfers' own answers and timers come
        // in between, however fast requests arrive.
        if (self->stopped) return;
        try {
          self->fault("listener");
          self->receive();
        } catch (const std::exception& e) {
          // Never "running" while deaf.
          self->die(e.what());
        }
      });
}

void TftpService::Server::die(const std::string& why) {
  if (stopped) return;
  try {
    stop_now();
  } catch (const std::exception&) {
    stopped = true;
  }
  if (died) died(why);
}

void TftpService::Server::refuse(const TftpPeer& peer, std::uint16_t code, std::string_view message) {
  auto bytes = build_tftp_error(code, message);
  UniqueFd s(transfer_socket(peer));
  int from = s.get() >= 0 ? s.get() : sock.native_handle();
  if (from < 0) return;
  ::sendto(from, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&peer.addr), peer.len);
}

void TftpService::Server::handle(const TftpPeer& peer, std::string_view bytes) {
  auto pkt = parse_tftp_packet(bytes);
  auto* req = std::get_if<TftpRequest>(&pkt);
  if (!req) return refuse(peer, 4, "illegal TFTP operation");
  if (req->write && !cfg.writable) return refuse_write(peer, req->filename);
  auto checked = check_tftp_filename(req->filename);
  if (!checked) {
    refuse(peer, 2, checked.error().text);
    return report_unanswered(req->write, req->filename, tftp_peer_text(peer), checked.error().text);
  }
  // Beyond the bounds the request is answered and forgotten: a flood costs
  // one datagram each, never a socket or a file.
  auto admitted = admit(address_key(peer.addr), Clock::now());
  if (!admitted.ok) return refuse(peer, 0, admitted.refusal);
  auto t = std::make_shared<Transfer>(shared_from_this(), req->write, req->filename, peer,
                                      std::move(checked->relative));
  transfers.push_back(t);
  t->guarded([&] { t->begin(); });
}

void TftpService::Server::refuse_write(const TftpPeer& peer, const std::string& filename) {
  refuse(peer, 2, "writes disabled");
  const App& app = *cfg.app;
  if (refused_writes.loud(Clock::now(), 1, app)) {
    std::string error = kWritesDisabled;
    emit_tftp_transfer(app, next_tftp_transfer_id(), filename, "write", tftp_peer_text(peer), 0, "error",
                       &error);
  } else {
    refused_writes.hold(app, filename, tftp_peer_text(peer), kWritesDisabled);
  }
  arm_summaries();
}

void TftpService::Server::report_unanswered(bool write, const std::string& filename, const std::string& peer,
                                            const std::string& error) {
  const App& app = *cfg.app;
  auto& s = summary(write);
  if (s.loud(Clock::now(), 1, app))
    emit_tftp_transfer(app, next_tftp_transfer_id(), filename, write ? "write" : "read", peer, 0, "error",
                       &error);
  else
    s.hold(app, filename, peer, error);
  arm_summaries();
}

void TftpService::Server::arm_summaries() {
  std::optional<Clock::time_point> due;
  for (auto* s : {&refused_writes, &reads, &writes})
    if (auto d = s->due(); d && (!due || *d < *due)) due = d;
  if (!due || stopped || (summary_due && *summary_due <= *due)) return;
  summary_due = due;
  summary_timer.expires_at(*due);
  summary_timer.async_wait([self = shared_from_this()](const std::error_code& ec) {
    if (ec || self->stopped) return;
    self->summary_due.reset();
    try {
      auto now = Clock::now();
      for (auto* s : {&self->refused_writes, &self->reads, &self->writes}) s->flush(now, *self->cfg.app);
      self->arm_summaries();
    } catch (const std::exception&) {
      // A count not reported now is reported with the next one.
    }
  });
}

void TftpService::Server::stop_now() {
  if (stopped) return;
  stopped = true;
  std::error_code ec;
  sock.close(ec);
  summary_timer.cancel();
  auto all = transfers;  // each leaves the list as it ends
  for (auto& t : all) t->guarded([&] { t->cut(false); });
  try {
    for (auto* s : {&refused_writes, &reads, &writes}) s->stop(*cfg.app);
  } catch (const std::exception&) {
    // A count not reported: the server has stopped all the same.
  }
}

// --- Transfers --------------------------------------------------------------

namespace {

bool Transfer::open_socket() {
  int fd = transfer_socket(peer);
  if (fd < 0) return false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer.addr), peer.len) != 0) {
    ::close(fd);
    return false;
  }
  std::error_code ec;
  sock.assign(peer.addr.ss_family == AF_INET6 ? udp::v6() : udp::v4(), fd, ec);
  if (ec) {
    ::close(fd);
    return false;
  }
  return true;
}

void Transfer::begin() {
  auto dir = srv->cfg.dir;
  if (write) {
    // A write that cannot be done is refused before its first ACK, so the
    // client never sends a byte of it; the temporary waits for the answer.
    off_loop([dir, rel = rel] { return dir->check_save(rel); },
             [](Transfer& t, Result<void> r) { t.on_checked(std::move(r)); });
  } else {
    off_loop([dir, rel = rel] { return dir->first_block(rel, kTftpBlock); },
             [](Transfer& t, Result<TftpFirstBlock> r) { t.on_first(std::move(r)); });
  }
}

void Transfer::arm_timer() {
  timer.expires_after(limits().wait);
  timer.async_wait([self = shared_from_this(), g = ++gen](const std::error_code& ec) {
    if (ec || self->over || g != self->gen) return;
    self->guarded([&] {
      self->srv->fault("timer");
      self->on_timer();
    });
  });
}

void Transfer::receive() {
  if (write) arm_timer();  // each wait for DATA has its own deadline
  sock.async_receive(asio::buffer(buf),
                     [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
                       if (self->over || ec == asio::error::operation_aborted) return;
                       self->guarded([&] { self->on_received(ec, n); });
                     });
}

void Transfer::on_received(const std::error_code& ec, std::size_t n) {
  srv->fault("datagram");
  if (ec) {
    // Refused by the client's host: an upload has lost its client; a
    // download sends again at once, as on a time-out.
    if (write) return end("error", received, "timed out waiting for DATA");
    on_timer();
    if (!over) receive();
    return;
  }
  std::string_view d(buf.data(), n);
  if (!answered) {
    if (!srv->answered(*this)) {
      if (over) return;
      send(build_tftp_error(0, kTftpBusy));
      return end("error", 0, kTftpBusy);
    }
    if (!started) start_event(write ? 0 : first.stamp.size);
  }
  on_datagram(d);
  // An upload waits for its block to be stored before it takes the next.
  if (!over && !(write && busy)) receive();
}

void Transfer::on_datagram(std::string_view d) {
  if (write) {
    if (!save && !busy) {
      // The first answer: the temporary is made now, then the block goes in.
      ++gen;
      auto dir = srv->cfg.dir;
      off_loop([dir, rel = rel] { return dir->begin_save(rel); },
               [first = std::string(d)](Transfer& t, Result<std::unique_ptr<AtomicFile>> r) {
                 if (!r) return t.save_failed(r.error());
                 t.save = std::move(*r);
                 t.on_data(first);
                 if (!t.over && !t.busy) t.receive();
               });
      return;
    }
    return on_data(d);
  }
  if (!in_flight) return;  // the next block is being read
  auto pkt = parse_tftp_packet(d);
  // Anything but the ACK of this block waits for the time-out: answering a
  // duplicate ACK with another DATA would double every packet from then on.
  auto* ack = std::get_if<TftpAck>(&pkt);
  if (!ack || ack->block != block) return;
  in_flight = false;
  ++gen;
  timer.cancel();
  last_heard = Clock::now();
  auto len = datagram.size() - 4;
  offset += len;
  if (len < kTftpBlock) return end("done", offset);
  ++block;  // wraps 65535 -> 0
  next_block();
}

void Transfer::on_timer() {
  if (write) return end("error", received, "timed out waiting for DATA");
  if (!in_flight) return;
  if (sends >= limits().sends) return end("error", offset, "timed out waiting for ACK");
  if (!answered) resent = true;
  send_block();
}

void Transfer::send_block() {
  in_flight = true;
  ++sends;
  if (::send(sock.native_handle(), datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
      static_cast<ssize_t>(datagram.size()))
    return end("error", offset, "timed out waiting for ACK");
  arm_timer();
}

void Transfer::on_first(Result<TftpFirstBlock> r) {
  if (!r) {
    if (r.error().code == EXDEV) {
      srv->refuse(peer, 2, kTraversalRejected);
      return end("error", 0, kTraversalRejected);
    }
    if (r.error().code == ESTALE) {
      srv->refuse(peer, 0, kTftpFileChanged);
      return end("error", 0, kTftpFileChanged);
    }
    srv->refuse(peer, 1, "file not found");
    return end("error", 0, "read failed: " + r.error().text);
  }
  first = std::move(*r);
  if (!open_socket()) return no_socket();
  loud = srv->reads.loud(Clock::now(), 2, *srv->cfg.app);
  if (*loud) start_event(first.stamp.size);
  datagram = build_tftp_data(1, first.bytes);
  first_sent = Clock::now();
  send_block();
  if (!over) receive();
}

void Transfer::next_block() {
  std::uint64_t end_of_chunk = chunk_at + chunk.size();
  bool have =
      offset >= chunk_at && (offset + kTftpBlock <= end_of_chunk || (chunk_short && offset <= end_of_chunk));
  if (!have) {
    // The file is opened again once the client has answered, and must be
    // the one the first block came from.
    auto dir = srv->cfg.dir;
    auto f = file;
    auto from = offset;
    return off_loop(
        [dir, f, from, rel = rel,
         first = first]() mutable -> Result<std::pair<std::shared_ptr<UniqueFd>, std::string>> {
          if (!f) {
            auto opened = dir->reopen(rel, first);
            if (!opened) return opened.error();
            f = std::make_shared<UniqueFd>(std::move(opened->fd));
          }
          std::string data(kChunk, '\0');
          ssize_t got;
          do {
            got = ::pread(f->get(), data.data(), kChunk, static_cast<off_t>(from));
          } while (got < 0 && errno == EINTR);
          if (got < 0) return os_failure(errno);
          data.resize(static_cast<std::size_t>(got));
          // Written to or truncated since the first block: what was sent
          // and what follows would not be one file.
          if (auto same = check_tftp_content(f->get(), first.stamp); !same) return same.error();
          return std::pair{f, std::move(data)};
        },
        [from](Transfer& t, Result<std::pair<std::shared_ptr<UniqueFd>, std::string>> r) {
          if (!r && r.error().code == ESTALE) {
            t.send(build_tftp_error(0, kTftpFileChanged));
            return t.end("error", t.offset, kTftpFileChanged);
          }
          if (!r) {
            t.send(build_tftp_error(0, "read failed"));
            return t.end("error", t.offset, "read failed: " + r.error().text);
          }
          t.file = std::move(r->first);
          t.chunk = std::move(r->second);
          t.chunk_at = from;
          t.chunk_short = t.chunk.size() < kChunk;
          t.next_block();
        });
  }
  auto at = static_cast<std::size_t>(offset - chunk_at);
  datagram = build_tftp_data(block, std::string_view(chunk).substr(at, kTftpBlock));
  sends = 0;
  send_block();
}

void Transfer::on_checked(Result<void> r) {
  if (!r) {
    int err = r.error().code;
    if (err == EXDEV) {
      srv->refuse(peer, 2, kTraversalRejected);
      return end("error", 0, kTraversalRejected);
    }
    auto refusal = tftp_write_refusal(err);
    srv->refuse(peer, refusal.code, refusal.message);
    return end("error", 0, "save failed: " + save_error_text(err));
  }
  if (!open_socket()) return no_socket();
  loud = srv->writes.loud(Clock::now(), 2, *srv->cfg.app);
  if (*loud) start_event(0);
  // An upload's first ACK is never sent again: the client repeats its WRQ.
  send(build_tftp_ack(0));
  first_sent = Clock::now();
  receive();
}

void Transfer::save_failed(const Error& e) {
  auto refusal = tftp_write_refusal(e.code);
  send(build_tftp_error(refusal.code, refusal.message));
  end("error", received, "save failed: " + save_error_text(e.code));
}

void Transfer::on_data(std::string_view d) {
  std::uint16_t n = 0;
  std::string_view payload;
  if (!data_view(d, n, payload)) {
    auto pkt = parse_tftp_packet(d);
    if (auto* err = std::get_if<TftpErrorPacket>(&pkt))
      end("error", received, "client aborted: " + err->message);
    return;
  }
  // Without a negotiated block size a block holds at most 512 bytes; a
  // longer one is no upload this server agreed to.
  if (payload.size() > kTftpBlock) {
    send(build_tftp_error(4, "illegal TFTP operation"));
    return end("error", received,
               fmt::format("illegal TFTP operation: DATA block of {} bytes, longer than {}", payload.size(),
                           kTftpBlock));
  }
  if (n != static_cast<std::uint16_t>(last + 1)) {
    send(build_tftp_ack(last));  // our ACK was lost, or the client is ahead
    return;
  }
  last_heard = Clock::now();
  if (received + payload.size() > limits().max_upload) {
    send(build_tftp_error(3, "disk full or allocation exceeded"));
    return end("error", received,
               fmt::format("upload larger than the {} MiB limit", limits().max_upload >> 20));
  }
  received += payload.size();
  last = n;
  bool final = payload.size() < kTftpBlock;
  // More follows: let the client send it while this block is stored.
  if (!final) send(build_tftp_ack(last));
  pending.append(payload);
  if (pending.size() >= kChunk || final) store(final);
}

void Transfer::store(bool final) {
  ++gen;  // no time-out while the disk has it
  unflushed += pending.size();
  bool writeback = unflushed >= kWritebackEvery;
  if (writeback) unflushed = 0;
  off_loop(
      [f = save, data = std::exchange(pending, {}), writeback, final]() -> Result<void> {
        if (auto r = f->write(data); !r) return r;
        // Writing back as it comes leaves little for the final flush.
        if (writeback) f->start_writeback();
        if (final) return f->commit();
        return {};
      },
      [final](Transfer& t, Result<void> r) {
        if (!r) return t.save_failed(r.error());
        if (!final) return t.receive();
        // The last block: acknowledged only once the file is safely saved,
        // so a failed save never looks like success to the device.
        t.send(build_tftp_ack(t.last));
        t.end("done", t.received);
      });
}

void Transfer::end(const char* status, std::uint64_t bytes, std::string error) {
  if (over) return;
  over = true;
  ++gen;
  timer.cancel();
  std::error_code ec;
  sock.close(ec);
  note = {status, bytes, std::move(error)};
  auto self = shared_from_this();  // the list may hold the last reference
  srv->release(*this);
  if (!busy) finish();
}

void Transfer::finish() {
  if (save) {
    // The temporary goes before the event: whoever reads it finds no trace.
    // Removing it is file work too.
    busy = true;
    auto self = shared_from_this();
    auto drop = [self, ex = sock.get_executor(), f = std::exchange(save, nullptr)]() mutable {
      f.reset();
      asio::post(ex, [self] {
        self->busy = false;
        self->guarded([&] { self->finish(); });
      });
    };
    try {
      Runtime::get().spawn("tftp", std::move(drop));
      return;
    } catch (const std::exception&) {
      busy = false;
    }
  }
  file.reset();
  if (!note.status) return;
  const App& app = *srv->cfg.app;
  const char* direction = write ? "write" : "read";
  if (started) {
    const std::string* err = note.error.empty() ? nullptr : &note.error;
    emit_tftp_transfer(app, id, filename, direction, peer_text, note.bytes, note.status, err);
  } else if (!loud) {
    srv->report_unanswered(write, filename, peer_text, note.error);
  } else {
    srv->summary(write).hold(app, filename, peer_text, note.error);
    srv->arm_summaries();
  }
  note.status = nullptr;
}

}  // namespace

// --- The service ------------------------------------------------------------

TftpPlaces tftp_places(const TftpLimits& limits, std::uint64_t open_files) {
  std::uint64_t reserve = std::min(kTftpDescriptorReserve, open_files / 4);
  std::uint64_t left = open_files - reserve;
  TftpPlaces p;
  p.answered = limits.max_transfers ? limits.max_transfers
                                    : static_cast<std::size_t>(std::clamp<std::uint64_t>(left / 4, 8, 1024));
  std::uint64_t rest = left > 2 * p.answered ? left - 2 * p.answered : 0;
  p.waiting = limits.max_opening ? limits.max_opening
                                 : static_cast<std::size_t>(std::clamp<std::uint64_t>(rest, 16, 4096));
  return p;
}

std::shared_ptr<TftpService> TftpService::start(UniqueFd fd, Config config,
                                                std::function<void(const std::string&)> died) {
  auto& loop = tftp_loop();
  auto places = tftp_places(config.limits, open_file_limit());
  auto srv = std::make_shared<Server>(loop.context(), std::move(config), places);
  srv->died = std::move(died);
  std::error_code ec;
  srv->sock.assign(udp::v4(), fd.get(), ec);
  if (ec) throw std::system_error(ec);
  fd.release();
  asio::post(loop.context(), [srv] {
    try {
      srv->receive();
    } catch (const std::exception& e) {
      srv->die(e.what());
    }
  });
  return std::shared_ptr<TftpService>(new TftpService(std::move(srv)));
}

void TftpService::stop() {
  auto& loop = tftp_loop();
  if (loop.on_loop()) return server_->stop_now();
  auto closed = std::make_shared<std::promise<void>>();
  auto done = closed->get_future();
  asio::post(loop.context(), [srv = server_, closed] {
    // The caller waits for this whatever happens.
    try {
      srv->stop_now();
    } catch (const std::exception&) {
    }
    closed->set_value();
  });
  // Nothing on the loop blocks, so this is a turn of it.
  done.wait();
}

TftpService::~TftpService() {
  // Its stop handle is gone unsent: the server ends all the same.
  asio::post(tftp_loop().context(), [srv = server_] { srv->stop_now(); });
}

// --- Shared pieces ----------------------------------------------------------

TftpRefusal tftp_write_refusal(int err) {
  switch (err) {
    case kNotRegularFile:
      return {2, "access violation: not a regular file"};
    case EISDIR:
      return {2, "access violation: is a directory"};
    case EACCES:
    case EPERM:
      return {2, "access violation: permission denied"};
    case EROFS:
      return {2, "access violation: read-only file system"};
    case ENAMETOOLONG:
      return {2, "access violation: file name too long"};
    case ENOENT:
    case ENOTDIR:
      return {1, "file not found: no such folder"};
    case ENOSPC:
    case EDQUOT:
      return {3, "disk full"};
    default:
      return {0, "write failed"};
  }
}

std::string tftp_peer_text(const TftpPeer& peer) {
  char host[INET6_ADDRSTRLEN] = {};
  if (peer.addr.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<const sockaddr_in6*>(&peer.addr);
    ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
    return fmt::format("[{}]:{}", host, ntohs(a->sin6_port));
  }
  auto* a = reinterpret_cast<const sockaddr_in*>(&peer.addr);
  ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
  return fmt::format("{}:{}", host, ntohs(a->sin_port));
}

void send_tftp_error(const TftpPeer& peer, std::uint16_t code, std::string_view message) {
  auto bytes = build_tftp_error(code, message);
  send_from_fresh_socket(peer, bytes.data(), bytes.size());
}

void send_tftp_out_of_memory(const TftpPeer& peer) {
  // ERROR, code 3, and the message with its closing zero: nothing to allocate.
  static constexpr char kPacket[] = "\0\5\0\3allocation exceeded";
  send_from_fresh_socket(peer, kPacket, sizeof kPacket);
}

std::uint64_t next_tftp_transfer_id() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void emit_tftp_transfer(const App& app, std::uint64_t id, const std::string& filename, const char* direction,
                        const std::string& peer, std::uint64_t bytes, const char* status,
                        const std::string* error) {
  Json j = Json::object();
  j["id"] = id;
  j["filename"] = filename;
  j["direction"] = direction;
  j["peer"] = peer;
  j["bytes"] = bytes;
  j["status"] = status;
  j["error"] = error ? Json(*error) : Json(nullptr);
  (void)emit_event_value(app, "tftp://transfer", j);
}

}  // namespace vx
