/*
 * Measures how servers answer Binding Requests over UDP and which address they see the caller come
 * from. probe_servers resolves the names in parallel, keeps at most one socket per address family,
 * then works in rounds: one request to each server still in play, read_until_settled to collect
 * the replies, a short pause. The Server records carry the state between these steps, and handle
 * and attempt_failed update them. nat_verdict later compares the mapped addresses of the finished
 * rows.
 */
#include "stun/stun_probe.hpp"

#include <netinet/in.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>

#include <fmt/format.h>

#include "core/resolve.hpp"
#include "util/open_files.hpp"

namespace vx::stun {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
// Counted from each request's own send time. A server silent from the start costs about 1.2 s,
// because attempt_failed drops it after three attempts.
constexpr auto kReplyWait = 400ms;
constexpr auto kPause = 15ms;
// For all the servers' names together.
constexpr auto kLookupLimit = 3s;

// One server's row plus the working state of its current attempt. The attempt is open while
// `pending` is set; a matching reply, a bad answer or the time limit closes it.
struct Server {
  ServerResult result;
  sockaddr_storage addr{};
  socklen_t addr_len = 0;
  int sock = -1;  // shared, not owned
  // Failed attempts in a row; a sample sets it back to 0.
  int failures = 0;
  bool given_up = false;
  bool pending = false;
  // Renewed for each attempt, so a reply to an earlier one no longer matches.
  TxId tx{};
  Clock::time_point sent;
};

// The server text's host and port, the lookup started; nullopt for a text
// that is not host:port. `host` is set to the name looked up.
std::optional<PendingLookup> start_resolve(const std::string& text, std::string& host) {
  auto parts = split_server(text);
  if (!parts) return std::nullopt;
  host = parts->first;
  const std::string& port = parts->second;
  addrinfo hints{};
  // Naming one socket type avoids a duplicate entry per type for the same address, and
  // AI_NUMERICSERV keeps the port from being looked up as a service name.
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  return start_lookup("stun", host, port, hints);
}

// False for a server that cannot be asked; `shortage` set when that is for
// want of descriptors, which says nothing of the server.
bool take_address(Lookup found, const std::string& host, Server& s, int& shortage) {
  if (found.timed_out)
    s.result.lookup_error = fmt::format("Could not resolve {} within {} s", host, kLookupLimit.count());
  // With EAI_SYSTEM the real cause is an errno value, so only then does sys_errno tell a resource
  // shortage from a bad name.
  if (!found.timed_out && found.rc == EAI_SYSTEM && is_resource_error(found.sys_errno))
    shortage = found.sys_errno;
  if (!found.ok()) return false;
  // Only the first address found is used; sockaddr_storage has room for either family.
  std::memcpy(&s.addr, found.list->ai_addr, found.list->ai_addrlen);
  s.addr_len = found.list->ai_addrlen;
  return true;
}

// Opens a non-blocking datagram socket on the wildcard address with port 0, which lets the kernel
// pick the port. Returns -1 on failure; the caller owns the descriptor otherwise.
int bind_wildcard(int family, int& shortage) {
  int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 && is_resource_error(errno)) shortage = errno;
  if (fd < 0) return -1;
  sockaddr_storage any{};
  any.ss_family = static_cast<sa_family_t>(family);
  socklen_t len = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&any), len) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Closes the open attempt as lost. Three failures without a sample give the server up; once it has
// a sample it is asked in every remaining round, however many replies go missing.
void attempt_failed(Server& s) {
  s.pending = false;
  if (++s.failures >= 3 && s.result.samples.empty()) s.given_up = true;
}

// Compares family, port and address field by field, since the rest of the storage may differ for
// the same endpoint.
bool same_addr(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    auto& x = reinterpret_cast<const sockaddr_in&>(a);
    auto& y = reinterpret_cast<const sockaddr_in&>(b);
    return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  auto& x = reinterpret_cast<const sockaddr_in6&>(a);
  auto& y = reinterpret_cast<const sockaddr_in6&>(b);
  return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, 16) == 0;
}

// One datagram read from a shared socket: settles the attempt it answers.
// Replies to earlier requests (another transaction id) are skipped.
void handle(std::vector<Server>& servers, std::string_view data, const sockaddr_storage& from) {
  auto id = transaction_id(data);
  // An id belongs to one attempt, so a match ends the search. Without an id the loop runs on,
  // because several list entries may share the sender's address.
  for (auto& s : servers) {
    if (!s.pending) continue;
    if (!id) {
      // Not STUN at all: only counts against the server it came from.
      if (same_addr(from, s.addr)) attempt_failed(s);
      continue;
    }
    if (*id != s.tx) continue;
    // The first error text is kept, but the attempt still fails below: an error response gives no
    // mapped address and so no sample.
    if (auto refused = error_answer(data, s.tx); refused && !s.result.error)
      s.result.error = std::move(refused);
    auto v = classify(data, s.tx);
    auto mapped = v == Verdict::Success ? mapped_address(data, s.tx) : std::nullopt;
    if (!mapped) {
      attempt_failed(s);
      return;
    }
    s.result.samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - s.sent).count());
    s.failures = 0;
    s.pending = false;
    if (!s.result.mapped) s.result.mapped = mapped;
    return;
  }
}

// Returns once no server is pending. Each pass first expires overdue attempts, then polls until
// the latest deadline left. A server with a slightly earlier deadline is expired only on the next
// pass, so a reply read before that still counts.
void read_until_settled(std::vector<Server>& servers, const std::vector<int>& socks) {
  char buf[512];
  while (true) {
    auto now = Clock::now();
    Clock::time_point deadline{};
    for (auto& s : servers) {
      if (s.pending && now >= s.sent + kReplyWait) attempt_failed(s);
      if (s.pending) deadline = std::max(deadline, s.sent + kReplyWait);
    }
    // The epoch value means that the loop above found nothing pending.
    if (deadline == Clock::time_point{}) return;
    std::vector<pollfd> fds;
    for (int fd : socks) fds.push_back({fd, POLLIN, 0});
    // The cast drops the fraction, so 1 is added: with 399.6 ms left, poll waits 400 ms instead of
    // waking just before the deadline.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    // A timeout or an interrupted poll goes back to the top, where the clock decides which
    // attempts have expired.
    if (::poll(fds.data(), fds.size(), static_cast<int>(wait)) <= 0) continue;
    for (auto& p : fds) {
      if (!(p.revents & POLLIN)) continue;
      sockaddr_storage from{};
      socklen_t flen = sizeof from;
      ssize_t n = ::recvfrom(p.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
      // An empty datagram (n of 0) is passed on too; it has no transaction id and is treated as
      // not STUN.
      if (n >= 0) handle(servers, std::string_view(buf, static_cast<std::size_t>(n)), from);
    }
  }
}

// The pause between rounds: late answers to settled attempts that arrive
// meanwhile are read off and dropped, so the next round starts clean.
void pause_between_rounds(const std::vector<int>& socks) {
  char buf[512];
  auto until = Clock::now() + kPause;
  for (;;) {
    // Rounded up, so that a remainder of 0.3 ms waits 1 ms rather than spinning on a zero timeout.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    std::vector<pollfd> fds;
    for (int fd : socks) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), static_cast<int>(left)) <= 0) continue;
    for (auto& p : fds)
      if (p.revents & POLLIN) (void)::recv(p.fd, buf, sizeof buf, 0);
  }
}

}  // namespace

// "[2001:db8::1]:3478" gives "2001:db8::1" and "3478": the brackets are dropped, as the lookup
// wants the bare address. Without a leading bracket the last colon divides the text.
std::optional<std::pair<std::string, std::string>> split_server(const std::string& text) {
  std::string host, port;
  if (!text.empty() && text.front() == '[') {
    auto close = text.find("]:");
    if (close == std::string::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (host.empty() || port.empty() || port.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::pair{host, port};
}

std::string server_label(const std::string& server) {
  auto colon = server.rfind(':');
  return colon == std::string::npos ? server : server.substr(0, colon);
}

// {10, 14, 12} gives 4 + 2 = 6. This is the sum and not the mean; fewer than two samples give 0.
double stun_jitter(const std::vector<double>& s) {
  double sum = 0;
  for (std::size_t i = 1; i < s.size(); ++i) sum += std::fabs(s[i] - s[i - 1]);
  return sum;
}

Result<std::vector<ServerResult>> probe_servers(const std::vector<std::string>& texts, std::uint32_t count,
                                                Clock::time_point asked) {
  count = std::clamp<std::uint32_t>(count, 1, 50);
  std::vector<Server> servers(texts.size());
  // Every server's name is looked up at once, all within one limit.
  std::vector<std::optional<PendingLookup>> lookups;
  std::vector<std::string> hosts(texts.size());
  // Started in a loop of their own, before the first wait, so that the lookups overlap.
  for (std::size_t i = 0; i < texts.size(); ++i) lookups.push_back(start_resolve(texts[i], hosts[i]));
  // One fixed point for every wait: time spent on the first name is not granted again to the next.
  const auto lookup_deadline = asked + kLookupLimit;
  int sock4 = -1, sock6 = -1;
  int shortage = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    Server& s = servers[i];
    s.result.label = server_label(texts[i]);
    s.result.host = texts[i];
    s.result.count = count;
    if (!lookups[i] || !take_address(lookups[i]->wait_until(lookup_deadline), hosts[i], s, shortage)) {
      s.given_up = true;
      continue;
    }
    // A reference to the family's slot, so the socket opened for its first server is reused by the
    // later ones.
    int& shared = s.addr.ss_family == AF_INET6 ? sock6 : sock4;
    if (shared < 0) shared = bind_wildcard(s.addr.ss_family, shortage);
    s.sock = shared;
    s.given_up = shared < 0;
  }
  std::vector<int> socks;
  for (int fd : {sock4, sock6})
    if (fd >= 0) socks.push_back(fd);
  // A server not asked for want of descriptors would read as unreachable.
  if (shortage != 0) {
    // The sockets are owned here, so this early return has to close them as the normal end does.
    for (int fd : socks) ::close(fd);
    return os_failure(shortage);
  }

  for (std::uint32_t attempt = 0; attempt < count; ++attempt) {
    bool any = false;
    for (auto& s : servers) {
      if (s.given_up) continue;
      any = true;
      if (RAND_bytes(s.tx.data(), static_cast<int>(s.tx.size())) != 1) {
        attempt_failed(s);
        continue;
      }
      auto req = binding_request(s.tx);
      // Taken before the send, since the reply could arrive before sendto returns.
      s.sent = Clock::now();
      s.pending = ::sendto(s.sock, req.data(), req.size(), 0, reinterpret_cast<sockaddr*>(&s.addr),
                           s.addr_len) == static_cast<ssize_t>(req.size());
      // A request that could not be sent counts like a lost reply, towards giving up as well.
      if (!s.pending) attempt_failed(s);
    }
    if (!any) break;
    read_until_settled(servers, socks);
    if (attempt + 1 < count) pause_between_rounds(socks);
  }
  for (int fd : socks) ::close(fd);

  std::vector<ServerResult> out;
  for (auto& s : servers) {
    if (!s.result.reachable()) s.result.mapped.reset();
    out.push_back(std::move(s.result));
  }
  return out;
}

// Two servers seeing the same address and port give "cone"; one differing port is enough for
// "symmetric". With answers but fewer than two mapped addresses there is nothing to compare, hence
// "unknown".
std::string nat_verdict(const std::vector<ServerResult>& rows) {
  // An error response still shows that UDP gets through.
  if (std::none_of(rows.begin(), rows.end(), [](const ServerResult& r) { return r.answered(); }))
    return "blocked";
  std::vector<MappedAddress> seen;
  for (const auto& r : rows)
    if (r.mapped) seen.push_back(*r.mapped);
  if (seen.size() < 2) return "unknown";
  for (const auto& m : seen)
    if (!(m == seen.front())) return "symmetric";
  return "cone";
}

}  // namespace vx::stun
