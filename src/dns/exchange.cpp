#include "dns/exchange.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fmt/format.h>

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

struct Outcome {
  PktPtr pkt;               // a matching answer
  int error = 0;            // the socket's error, when it gave up early
  std::size_t ignored = 0;  // replies that did not match
};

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

Outcome ask_udp(const NameServer& ns, const ldns_pkt* query, std::uint16_t id, const ldns_rdf* name,
                ldns_rr_type type, std::chrono::milliseconds timeout) {
  Outcome out;
  UniqueFd fd(::socket(ns.addr.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return Outcome{nullptr, errno, 0};
  // Connected: the kernel drops datagrams from any other address or port.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&ns.addr), ns.len) != 0)
    return Outcome{nullptr, errno, 0};
  auto wire = query_wire(query);
  if (wire.empty()) return Outcome{nullptr, EINVAL, 0};
  if (::send(fd.get(), wire.data(), wire.size(), 0) < 0) return Outcome{nullptr, errno, 0};
  auto deadline = Clock::now() + timeout;
  // One per thread, kept: a reply may be of any size up to the largest.
  thread_local std::vector<std::uint8_t> buf(kMaxMessage);
  // The deadline is checked on every pass: under a steady stream of junk
  // the socket is always ready and the poll alone would never time out.
  while (Clock::now() < deadline) {
    pollfd p{fd.get(), POLLIN, 0};
    int rc = ::poll(&p, 1, poll_ms_until(deadline));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return out;  // the wait is over
    ssize_t n = ::recv(fd.get(), buf.data(), buf.size(), MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      out.error = errno;  // e.g. ECONNREFUSED: nothing listens there
      return out;
    }
    if (auto pkt = decode_reply(ByteView(buf.data(), static_cast<std::size_t>(n)), id, name, type)) {
      out.pkt = std::move(pkt);
      return out;
    }
    ++out.ignored;
  }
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

Result<ExchangeAnswer> dns_exchange(const std::vector<NameServer>& servers, const ldns_rdf* name,
                                    ldns_rr_type type, const ExchangeSettings& settings) {
  if (servers.empty()) return Error{"No name servers to ask"};
  ldns_rdf* qname = ldns_rdf_clone(name);
  PktPtr query(ldns_pkt_query_new(qname, type, LDNS_RR_CLASS_IN, LDNS_RD));
  if (!query) return Error{"Could not build the query"};
  ldns_pkt_set_edns_udp_size(query.get(), settings.edns_size);

  std::size_t ignored = 0;
  std::optional<Error> failure;  // the last reason other than silence
  for (int attempt = 0; attempt < settings.attempts; ++attempt) {
    for (const auto& ns : servers) {
      std::uint16_t id = random_id();
      ldns_pkt_set_id(query.get(), id);
      Outcome o = ask_udp(ns, query.get(), id, name, type, settings.timeout);
      ignored += o.ignored;
      if (o.pkt) {
        if (!ldns_pkt_tc(o.pkt.get())) return ExchangeAnswer{std::move(o.pkt), false};
        // Cut short over UDP: the whole answer comes over TCP.
        id = random_id();
        ldns_pkt_set_id(query.get(), id);
        auto tcp = ask_tcp(ns, query.get(), id, name, type, settings.timeout);
        if (tcp) return ExchangeAnswer{std::move(*tcp), true};
        return Error{fmt::format(
            "The answer of the DNS server {} was too long for UDP, and asking again over TCP failed: {}",
            ns.text, tcp.error().text)};
      }
      if (o.error == ECONNREFUSED)
        failure = Error{
            fmt::format("The DNS server {} refused the connection: nothing answers on port 53", ns.text),
            ECONNREFUSED};
      else if (o.error != 0)
        failure = Error{fmt::format("Could not reach the DNS server {}: {}", ns.text, os_error_text(o.error)),
                        o.error};
    }
  }
  if (failure) return *failure;
  auto secs = std::chrono::duration<double>(settings.timeout * settings.attempts).count();
  std::string text =
      servers.size() == 1
          ? fmt::format("The DNS server {} did not answer within {:g} s", servers[0].text, secs)
          : fmt::format("The DNS servers {} did not answer within {:g} s each", joined(servers), secs);
  if (ignored > 0) text += fmt::format(" ({} replies that did not match the question were ignored)", ignored);
  return Error{std::move(text)};
}

}  // namespace vx
