#include "dns/exchange.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>

#include <fmt/format.h>

#include "core/lookup_loop.hpp"
#include "core/runtime.hpp"
#include "dns/wire_check.hpp"
#include "util/deadline.hpp"
#include "util/fd.hpp"
#include "util/os_error.hpp"
#include "util/tcp.hpp"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;

// Replies larger than this cannot come over UDP; over TCP the length prefix
// bounds them the same way.
constexpr std::size_t kMaxMessage = 65535;

std::uint16_t random_id() {
  // Ids from the kernel's generator, fetched a batch at a time: one system
  // call for many questions.
  thread_local std::uint16_t batch[64];
  thread_local std::size_t left = 0;
  if (left == 0) {
    ssize_t got = ::getrandom(batch, sizeof batch, 0);
    if (got < static_cast<ssize_t>(sizeof batch[0])) {
      // Without the kernel's generator the id is still unpredictable enough
      // to tell our reply from a stale one.
      return static_cast<std::uint16_t>(Clock::now().time_since_epoch().count());
    }
    left = static_cast<std::size_t>(got) / sizeof batch[0];
  }
  return batch[--left];
}

std::vector<std::uint8_t> query_wire(const ldns_pkt* query) {
  // A buffer the size of a question (it grows when needed): ldns_pkt2wire
  // would take one of the largest message size for every question.
  ldns_buffer* buf = ldns_buffer_new(512);
  if (!buf) return {};
  std::vector<std::uint8_t> out;
  if (ldns_pkt2buffer_wire(buf, query) == LDNS_STATUS_OK)
    out.assign(ldns_buffer_begin(buf), ldns_buffer_begin(buf) + ldns_buffer_position(buf));
  ldns_buffer_free(buf);
  return out;
}

// Waits until `fd` is ready for `events`; false on time-out or error.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, poll_ms_until(deadline));
    if (rc < 0 && errno == EINTR) continue;
    return rc > 0;
  }
}

bool read_exact(int fd, std::uint8_t* to, std::size_t n, Clock::time_point deadline, int& err) {
  while (n > 0) {
    if (!wait_for(fd, POLLIN, deadline)) {
      err = ETIMEDOUT;
      return false;
    }
    ssize_t got = ::recv(fd, to, n, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      err = got == 0 ? ECONNRESET : errno;
      return false;
    }
    to += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// The same question over TCP (two-byte length prefix each way).
Result<PktPtr> ask_tcp(const NameServer& ns, const ldns_pkt* query, std::uint16_t id, const ldns_rdf* name,
                       ldns_rr_type type, std::chrono::milliseconds timeout) {
  const Deadline limit(timeout);
  const auto deadline = limit.at();
  auto connected = connect_address(reinterpret_cast<const sockaddr*>(&ns.addr), ns.len, limit);
  if (!connected && connected.error().code == kConnectTimedOut) return os_failure(ETIMEDOUT);
  if (!connected) return connected.error();
  UniqueFd fd = std::move(*connected);
  auto wire = query_wire(query);
  if (wire.empty()) return os_failure(EINVAL);
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(wire.size() >> 8),
                                   static_cast<std::uint8_t>(wire.size() & 0xFF)};
  out.insert(out.end(), wire.begin(), wire.end());
  for (std::size_t sent = 0; sent < out.size();) {
    if (!wait_for(fd.get(), POLLOUT, deadline)) return os_failure(ETIMEDOUT);
    ssize_t n = ::send(fd.get(), out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return os_failure(errno);
    sent += static_cast<std::size_t>(n);
  }
  std::uint8_t head[2];
  int err = 0;
  if (!read_exact(fd.get(), head, 2, deadline, err)) return os_failure(err);
  std::size_t size = (std::size_t(head[0]) << 8) | head[1];
  std::vector<std::uint8_t> body(size);
  if (!read_exact(fd.get(), body.data(), size, deadline, err)) return os_failure(err);
  if (auto pkt = decode_reply(body, id, name, type)) return pkt;
  return Error{"its reply did not match the question"};
}

std::string joined(const std::vector<NameServer>& servers) {
  std::string out;
  for (const auto& s : servers) out += (out.empty() ? "" : ", ") + s.text;
  return out;
}

}  // namespace

bool name_server_from_rdf(const ldns_rdf* rdf, std::uint16_t port, NameServer& out) {
  std::size_t size = 0;
  sockaddr_storage* sa = ldns_rdf2native_sockaddr_storage(rdf, port, &size);
  if (!sa) return false;
  out.addr = *sa;
  out.len = static_cast<socklen_t>(size);
  LDNS_FREE(sa);
  char text[INET6_ADDRSTRLEN] = {};
  const void* ip = out.addr.ss_family == AF_INET
                       ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(out.addr).sin_addr)
                       : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(out.addr).sin6_addr);
  ::inet_ntop(out.addr.ss_family, ip, text, sizeof text);
  out.text = text;
  return true;
}

NameServer name_server_from_bytes(int family, const unsigned char* bytes, std::uint16_t port) {
  NameServer ns;
  char text[INET6_ADDRSTRLEN] = {};
  if (family == AF_INET) {
    auto& a = reinterpret_cast<sockaddr_in&>(ns.addr);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    std::memcpy(&a.sin_addr, bytes, 4);
    ns.len = sizeof a;
  } else {
    auto& a = reinterpret_cast<sockaddr_in6&>(ns.addr);
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    std::memcpy(&a.sin6_addr, bytes, 16);
    ns.len = sizeof a;
  }
  ::inet_ntop(family, bytes, text, sizeof text);
  ns.text = text;
  return ns;
}

PktPtr decode_reply(ByteView bytes, std::uint16_t id, const ldns_rdf* name, ldns_rr_type type) {
  // Most junk fails on the id alone; only a whole message reaches the decoder.
  if (!raw_reply_matches(bytes, id, name, type) || !dns_message_well_formed(bytes)) return nullptr;
  ldns_pkt* raw = nullptr;
  if (ldns_wire2pkt(&raw, bytes.data(), bytes.size()) != LDNS_STATUS_OK) return nullptr;
  PktPtr pkt(raw);
  if (!dns_reply_matches(pkt.get(), id, name, type)) return nullptr;
  return pkt;
}

bool dns_reply_matches(const ldns_pkt* reply, std::uint16_t id, const ldns_rdf* name, ldns_rr_type type) {
  if (!reply || ldns_pkt_id(reply) != id || !ldns_pkt_qr(reply)) return false;
  if (ldns_pkt_get_opcode(reply) != LDNS_PACKET_QUERY) return false;
  const ldns_rr_list* q = ldns_pkt_question(reply);
  std::size_t count = q ? ldns_rr_list_rr_count(q) : 0;
  if (count == 0) return ldns_pkt_get_rcode(reply) != LDNS_RCODE_NOERROR;
  if (count != 1) return false;
  const ldns_rr* rr = ldns_rr_list_rr(q, 0);
  return ldns_rr_get_type(rr) == type && ldns_rr_get_class(rr) == LDNS_RR_CLASS_IN &&
         ldns_dname_compare(ldns_rr_owner(rr), name) == 0;
}

namespace {

// One question on its way through the servers and attempts, driven by the
// lookup loop: a datagram out, then whichever comes first of a matching
// reply, an error from the socket, or the attempt's limit.
class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(std::vector<NameServer> servers, const ldns_rdf* name, ldns_rr_type type,
           const ExchangeSettings& settings, Clock::time_point since,
           std::function<void(Result<ExchangeAnswer>)> done)
      : servers_(std::move(servers)),
        name_(ldns_rdf_clone(name)),
        type_(type),
        settings_(settings),
        deadline_(since + settings.timeout * settings.attempts * static_cast<int>(servers_.size())),
        done_(std::move(done)) {}
  ~Exchange() { ldns_rdf_deep_free(name_); }

  void start() {
    // Past the bound, a question waits in line for a socket; its limit
    // still counts from when it was asked.
    if (in_flight_ >= kMaxInFlight) {
      auto self = shared_from_this();
      line_.push_back(self);
      timer_ = LookupLoop::get().at(deadline_, [self] {
        self->timer_ = 0;
        std::erase(line_, self);
        self->finish(self->silence());
      });
      return;
    }
    ++in_flight_;
    counted_ = true;
    begin();
  }

 private:
  void begin() {
    if (servers_.empty()) return finish(Error{"No name servers to ask"});
    query_.reset(ldns_pkt_query_new(ldns_rdf_clone(name_), type_, LDNS_RR_CLASS_IN, LDNS_RD));
    if (!query_) return finish(Error{"Could not build the query"});
    ldns_pkt_set_edns_udp_size(query_.get(), settings_.edns_size);
    send_next();
  }

  // Sends to the current server, or moves on past one that cannot be asked.
  void send_next() {
    for (;;) {
      if (attempt_ >= settings_.attempts || Clock::now() >= deadline_) return finish(silence());
      int err = send_one();
      if (err == 0) return;
      note_failure(err);
      step();
    }
  }

  // 0 once the question is out and the wait has begun, else the errno.
  int send_one() {
    const NameServer& ns = servers_[server_];
    UniqueFd fd(::socket(ns.addr.ss_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return errno;
    // Connected: the kernel drops datagrams from any other address or port.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&ns.addr), ns.len) != 0) return errno;
    id_ = random_id();
    ldns_pkt_set_id(query_.get(), id_);
    auto wire = query_wire(query_.get());
    if (wire.empty()) return EINVAL;
    if (::send(fd.get(), wire.data(), wire.size(), 0) < 0) return errno;
    auto self = shared_from_this();
    if (!LookupLoop::get().watch(fd.get(), EPOLLIN, [self](std::uint32_t) { self->readable(); }))
      return errno;
    fd_ = std::move(fd);
    timer_ = LookupLoop::get().at(std::min(Clock::now() + settings_.timeout, deadline_), [self] {
      self->timer_ = 0;
      self->next_attempt();
    });
    return 0;
  }

  void readable() {
    // One per loop, kept: a reply may be of any size up to the largest.
    static std::vector<std::uint8_t> buf(kMaxMessage);
    // A steady stream of junk ends with the attempt's limit: the reads stop
    // at an empty socket, and the timer still fires between them.
    for (int i = 0; i < 64 && fd_; ++i) {
      ssize_t n = ::recv(fd_.get(), buf.data(), buf.size(), MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return;
        note_failure(errno);  // e.g. ECONNREFUSED: nothing listens there
        return next_attempt();
      }
      if (auto pkt = decode_reply(ByteView(buf.data(), static_cast<std::size_t>(n)), id_, name_, type_))
        return answered(std::move(pkt));
      ++ignored_;
    }
  }

  void answered(PktPtr pkt) {
    close_wait();
    if (!ldns_pkt_tc(pkt.get())) return finish(ExchangeAnswer{std::move(pkt), false});
    // Cut short over UDP: the whole answer comes over TCP, on a thread of
    // the long pool (a server that just answered is there to ask).
    std::uint16_t id = random_id();
    ldns_pkt_set_id(query_.get(), id);
    auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::min<Clock::duration>(settings_.timeout, deadline_ - Clock::now()));
    Runtime::get().spawn_long([self = shared_from_this(), id, limit] {
      const NameServer& ns = self->servers_[self->server_];
      auto tcp = std::make_shared<Result<PktPtr>>(
          ask_tcp(ns, self->query_.get(), id, self->name_, self->type_, limit));
      LookupLoop::get().post([self, tcp] {
        const NameServer& ns = self->servers_[self->server_];
        if (*tcp) return self->finish(ExchangeAnswer{std::move(**tcp), true});
        self->finish(Error{fmt::format(
            "The answer of the DNS server {} was too long for UDP, and asking again over TCP failed: {}",
            ns.text, tcp->error().text)});
      });
    });
  }

  void next_attempt() {
    close_wait();
    step();
    send_next();
  }

  void step() {
    if (++server_ < servers_.size()) return;
    server_ = 0;
    ++attempt_;
  }

  void close_wait() {
    if (timer_) LookupLoop::get().cancel(timer_);
    timer_ = 0;
    if (fd_) LookupLoop::get().unwatch(fd_.get());
    fd_.reset();
  }

  void note_failure(int err) {
    const NameServer& ns = servers_[server_];
    if (err == ECONNREFUSED)
      failure_ =
          Error{fmt::format("The DNS server {} refused the connection: nothing answers on port 53", ns.text),
                ECONNREFUSED};
    else
      failure_ =
          Error{fmt::format("Could not reach the DNS server {}: {}", ns.text, os_error_text(err)), err};
  }

  Error silence() const {
    if (failure_) return *failure_;
    auto secs = std::chrono::duration<double>(settings_.timeout * settings_.attempts).count();
    std::string text =
        servers_.size() == 1
            ? fmt::format("The DNS server {} did not answer within {:g} s", servers_[0].text, secs)
            : fmt::format("The DNS servers {} did not answer within {:g} s each", joined(servers_), secs);
    if (ignored_ > 0)
      text += fmt::format(" ({} replies that did not match the question were ignored)", ignored_);
    return Error{std::move(text)};
  }

  void finish(Result<ExchangeAnswer> r) {
    close_wait();
    if (counted_) {
      counted_ = false;
      --in_flight_;
      if (!line_.empty()) {
        auto next = line_.front();
        line_.pop_front();
        LookupLoop::get().cancel(next->timer_);
        next->timer_ = 0;
        ++in_flight_;
        next->counted_ = true;
        // Not from here: the caller's callback runs first.
        LookupLoop::get().post([next] { next->begin(); });
      }
    }
    if (auto done = std::move(done_)) done(std::move(r));
  }

  // Questions with a socket, and those waiting for one (the loop's thread only).
  static constexpr std::size_t kMaxInFlight = 512;
  static inline std::size_t in_flight_ = 0;
  static inline std::deque<std::shared_ptr<Exchange>> line_;
  bool counted_ = false;

  std::vector<NameServer> servers_;
  ldns_rdf* name_;
  ldns_rr_type type_;
  ExchangeSettings settings_;
  Clock::time_point deadline_;
  std::function<void(Result<ExchangeAnswer>)> done_;
  PktPtr query_;
  std::size_t server_ = 0;
  int attempt_ = 0;
  std::uint16_t id_ = 0;
  UniqueFd fd_;
  LookupLoop::TimerId timer_ = 0;
  std::size_t ignored_ = 0;
  std::optional<Error> failure_;  // the last reason other than silence
};

}  // namespace

void dns_exchange(std::vector<NameServer> servers, const ldns_rdf* name, ldns_rr_type type,
                  const ExchangeSettings& settings, Clock::time_point since,
                  std::function<void(Result<ExchangeAnswer>)> done) {
  std::make_shared<Exchange>(std::move(servers), name, type, settings, since, std::move(done))->start();
}

}  // namespace vx
