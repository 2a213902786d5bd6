#include "dns/exchange.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <list>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include "core/lookup_loop.hpp"
#include "dns/wire_check.hpp"
#include "util/os_error.hpp"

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

std::string failure_text(const std::exception& e) { return exception_text(e); }

std::chrono::milliseconds exchange_wait(const ExchangeSettings& s, std::size_t index, std::size_t count) {
  using std::chrono::milliseconds;
  // Whole seconds, as the library counts them.
  long long secs = std::chrono::duration_cast<std::chrono::seconds>(s.timeout).count();
  if (index > 0 && count > 0)
    secs = (secs << std::min<std::size_t>(index, 8)) / static_cast<long long>(count);
  if (secs <= 0)
    return s.timeout.count() > 0 && index == 0 && s.timeout < std::chrono::seconds(1)
               ? s.timeout  // finer than the file can say: a caller's own setting
               : milliseconds(1000);
  return milliseconds(secs * 1000);
}

std::chrono::milliseconds exchange_limit(const ExchangeSettings& s, std::size_t count) {
  std::chrono::milliseconds round{0};
  for (std::size_t i = 0; i < count; ++i) round += exchange_wait(s, i, count);
  return std::min(s.limit, round * std::max(s.attempts, 1));
}

namespace {

// Questions with a socket, and how many more may wait for one.
constexpr std::size_t kMaxInFlight = 512;
constexpr std::size_t kMaxWaiting = 8192;

class Exchange;
// The loop's thread only.
std::size_t in_flight = 0;
std::list<std::shared_ptr<Exchange>> waiting;

template <class Endpoint>
Endpoint endpoint_of(const NameServer& ns) {
  Endpoint ep;
  std::memcpy(ep.data(), &ns.addr, ns.len);
  ep.resize(ns.len);
  return ep;
}

// One question on its way through the servers and attempts, on the lookup
// loop: a datagram out, then whichever comes first of a matching reply, an
// error from the socket, or the attempt's limit; a truncated answer is
// asked again over TCP on the same loop, within the same deadline.
class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(std::vector<NameServer> servers, const ldns_rdf* name, ldns_rr_type type,
           const ExchangeSettings& settings, Clock::time_point since)
      : servers_(std::move(servers)),
        name_(ldns_rdf_clone(name)),
        type_(type),
        settings_(settings),
        deadline_(std::min(since + settings.limit, Clock::now() + exchange_limit(settings, servers_.size()))),
        udp_(LookupLoop::get().context()),
        tcp_(LookupLoop::get().context()),
        timer_(LookupLoop::get().context()) {}
  ~Exchange() { ldns_rdf_deep_free(name_); }

  void answer_to(std::function<void(Result<ExchangeAnswer>)> done) { done_ = std::move(done); }

  // Runs `fn`; a failure of its own (memory, descriptors) ends the exchange
  // with its text instead of leaving the question unanswered and its
  // place taken.
  template <class Fn>
  void safely(Fn&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      finish(Error{fmt::format("The DNS question could not be asked: {}", failure_text(e))});
    }
  }

  void start() {
    if (in_flight < kMaxInFlight) {
      ++in_flight;
      counted_ = true;
      return begin();
    }
    if (waiting.size() >= kMaxWaiting)
      return finish(
          Error{fmt::format("Too many DNS questions at once ({} waiting for an answer): try again "
                            "when some have answered",
                            kMaxInFlight + kMaxWaiting)});
    // Past the bound, a question waits in line for a socket; its limit
    // still counts from when it was asked.
    place_ = waiting.insert(waiting.end(), shared_from_this());
    queued_ = true;
    arm(deadline_, [](Exchange& self) { self.finish(self.silence()); });
  }

 private:
  // Calls `fn` at `when` unless the wait is closed first.
  template <class Fn>
  void arm(Clock::time_point when, Fn fn) {
    timer_.expires_at(when);
    timer_.async_wait([self = shared_from_this(), gen = gen_, fn](const std::error_code& ec) {
      if (ec || gen != self->gen_) return;
      self->safely([&] { fn(*self); });
    });
  }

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
      std::error_code err = send_one();
      if (!err) return;
      note_failure(err.value());
      step();
    }
  }

  // Nothing once the question is out and the wait has begun, else why not.
  std::error_code send_one() {
    const NameServer& ns = servers_[server_];
    std::error_code ec;
    auto ep = endpoint_of<asio::ip::udp::endpoint>(ns);
    udp_.open(ep.protocol(), ec);
    if (!ec) udp_.non_blocking(true, ec);
    // Connected: the kernel drops datagrams from any other address or port.
    if (!ec) udp_.connect(ep, ec);
    id_ = random_id();
    ldns_pkt_set_id(query_.get(), id_);
    auto wire = query_wire(query_.get());
    if (!ec && wire.empty()) ec = std::error_code(EINVAL, std::system_category());
    if (!ec) udp_.send(asio::buffer(wire), 0, ec);
    if (ec) {
      close_wait();
      return ec;
    }
    udp_.async_wait(asio::socket_base::wait_read, [self = shared_from_this(), gen = gen_](std::error_code e) {
      if (!e && gen == self->gen_) self->safely([&] { self->readable(); });
    });
    arm(std::min(Clock::now() + exchange_wait(settings_, server_, servers_.size()), deadline_),
        [](Exchange& self) { self.next_attempt(); });
    return {};
  }

  void readable() {
    // One per loop, kept: a reply may be of any size up to the largest.
    static std::vector<std::uint8_t> buf(kMaxMessage);
    // A steady stream of junk ends with the attempt's limit: the reads stop
    // at an empty socket, and the timer still fires between them.
    for (int i = 0; i < 64; ++i) {
      std::error_code ec;
      std::size_t n = udp_.receive(asio::buffer(buf), 0, ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) break;
      if (ec == asio::error::interrupted) continue;
      if (ec) {
        note_failure(ec.value());  // e.g. ECONNREFUSED: nothing listens there
        return next_attempt();
      }
      if (auto pkt = decode_reply(ByteView(buf.data(), n), id_, name_, type_))
        return answered(std::move(pkt));
      ++ignored_;
    }
    udp_.async_wait(asio::socket_base::wait_read, [self = shared_from_this(), gen = gen_](std::error_code e) {
      if (!e && gen == self->gen_) self->safely([&] { self->readable(); });
    });
  }

  void answered(PktPtr pkt) {
    close_wait();
    if (!ldns_pkt_tc(pkt.get())) return finish(ExchangeAnswer{std::move(pkt), false});
    ask_tcp();
  }

  // Cut short over UDP: the whole answer over TCP from the server that just
  // answered, two-byte length prefix each way.
  void ask_tcp() {
    const NameServer& ns = servers_[server_];
    tcp_id_ = random_id();
    ldns_pkt_set_id(query_.get(), tcp_id_);
    auto wire = query_wire(query_.get());
    if (wire.empty()) return tcp_failed(std::error_code(EINVAL, std::system_category()));
    out_ = {static_cast<std::uint8_t>(wire.size() >> 8), static_cast<std::uint8_t>(wire.size() & 0xFF)};
    out_.insert(out_.end(), wire.begin(), wire.end());
    arm(std::min(Clock::now() + exchange_wait(settings_, server_, servers_.size()), deadline_),
        [](Exchange& self) { self.tcp_failed(asio::error::timed_out); });
    auto guard = [self = shared_from_this(), gen = gen_](auto next) {
      return [self, gen, next](std::error_code ec, std::size_t = 0) {
        if (gen != self->gen_) return;
        self->safely([&] {
          if (ec) return self->tcp_failed(ec);
          next(*self);
        });
      };
    };
    tcp_.async_connect(endpoint_of<asio::ip::tcp::endpoint>(ns),
                       [g = guard([guard](Exchange& self) {
                          asio::async_write(
                              self.tcp_, asio::buffer(self.out_), guard([guard](Exchange& self) {
                                asio::async_read(
                                    self.tcp_, asio::buffer(self.head_), guard([guard](Exchange& self) {
                                      self.in_.resize((std::size_t(self.head_[0]) << 8) | self.head_[1]);
                                      asio::async_read(self.tcp_, asio::buffer(self.in_),
                                                       guard([](Exchange& self) { self.tcp_answered(); }));
                                    }));
                              }));
                        })](std::error_code ec) { g(ec); });
  }

  void tcp_answered() {
    if (auto pkt = decode_reply(in_, tcp_id_, name_, type_))
      return finish(ExchangeAnswer{std::move(pkt), true});
    tcp_failed(Error{"its reply did not match the question"});
  }

  void tcp_failed(std::error_code ec) {
    std::string why = ec == asio::error::eof ? os_error_text(ECONNRESET) : os_error_text(ec.value());
    tcp_failed(Error{why, ec.value()});
  }
  void tcp_failed(const Error& why) {
    finish(Error{fmt::format(
        "The answer of the DNS server {} was too long for UDP, and asking again over TCP failed: {}",
        servers_[server_].text, why.text)});
  }

  void next_attempt() {
    close_wait();
    step();
    send_next();
  }

  // The next server in turn; a round past the first server asked is an attempt.
  void step() {
    server_ = (server_ + 1) % servers_.size();
    if (server_ == settings_.first % servers_.size()) ++attempt_;
  }

  // Closes the sockets and the timer; callbacks already queued for them
  // see a new generation and do nothing.
  void close_wait() {
    ++gen_;
    std::error_code ignored;
    timer_.cancel();
    udp_.close(ignored);
    tcp_.close(ignored);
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
    auto secs = std::chrono::duration<double>(exchange_limit(settings_, servers_.size())).count();
    std::string text =
        servers_.size() == 1
            ? fmt::format("The DNS server {} did not answer within {:g} s", servers_[0].text, secs)
            : fmt::format("The DNS servers {} did not answer within {:g} s", joined(servers_), secs);
    if (ignored_ > 0)
      text += fmt::format(" ({} replies that did not match the question were ignored)", ignored_);
    return Error{std::move(text)};
  }

  void finish(Result<ExchangeAnswer> r) {
    close_wait();
    auto keep = shared_from_this();
    if (queued_) {
      queued_ = false;
      waiting.erase(place_);
    }
    if (counted_) {
      counted_ = false;
      --in_flight;
      if (!waiting.empty()) {
        auto next = std::move(waiting.front());
        waiting.pop_front();
        next->queued_ = false;
        next->close_wait();
        ++in_flight;
        next->counted_ = true;
        // Not from here: the caller's callback runs first.
        LookupLoop::get().post([next] { next->safely([&] { next->begin(); }); });
      }
    }
    if (auto done = std::move(done_)) done(std::move(r));
  }

  bool counted_ = false;
  bool queued_ = false;
  std::list<std::shared_ptr<Exchange>>::iterator place_;

  std::vector<NameServer> servers_;
  ldns_rdf* name_;
  ldns_rr_type type_;
  ExchangeSettings settings_;
  Clock::time_point deadline_;
  std::function<void(Result<ExchangeAnswer>)> done_;
  PktPtr query_;
  std::size_t server_ = servers_.empty() ? 0 : settings_.first % servers_.size();
  int attempt_ = 0;
  std::uint16_t id_ = 0, tcp_id_ = 0;
  asio::ip::udp::socket udp_;
  asio::ip::tcp::socket tcp_;
  asio::steady_timer timer_;
  std::uint64_t gen_ = 0;  // counts the waits closed
  std::vector<std::uint8_t> out_, in_;
  std::array<std::uint8_t, 2> head_{};
  std::size_t ignored_ = 0;
  std::optional<Error> failure_;  // the last reason other than silence
};

}  // namespace

void dns_exchange(std::vector<NameServer> servers, const ldns_rdf* name, ldns_rr_type type,
                  const ExchangeSettings& settings, Clock::time_point since,
                  std::function<void(Result<ExchangeAnswer>)> done) {
  std::shared_ptr<Exchange> x;
  try {
    x = std::make_shared<Exchange>(std::move(servers), name, type, settings, since);
  } catch (const std::exception& e) {
    // Not made: nothing was counted.
    return done(Error{fmt::format("The DNS question could not be asked: {}", failure_text(e))});
  }
  x->answer_to(std::move(done));
  x->safely([&] { x->start(); });
}

}  // namespace vx
