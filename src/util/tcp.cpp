/*
 * Turns a host and port into a connected, non-blocking TCP socket under a single deadline. Both
 * connect_tcp forms share one path: a lookup is started, lookup_tcp waits for it, and
 * connect_addresses races the addresses found, with the same Deadline passed to each step.
 * connect_address serves a caller that already has one address. Failures travel as Error values:
 * an errno from the system, a negative code for a passed deadline, or code 0 with the resolver's
 * words.
 */
#include "util/tcp.hpp"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/resolve.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"

namespace vx {

PendingLookup start_lookup_tcp(const std::string& area, const std::string& host, const std::string& port) {
  addrinfo hints{};
  // Both families are asked for; naming the socket type keeps the resolver from listing an address
  // once per type.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  return start_lookup(area, host, port, hints);
}

Result<AddressList> lookup_tcp(const std::string& area, const std::string& host, const std::string& port,
                               const Deadline& deadline) {
  auto pending = start_lookup_tcp(area, host, port);
  return lookup_tcp(pending, host, deadline);
}

Result<AddressList> lookup_tcp(PendingLookup& pending, const std::string& host, const Deadline& deadline) {
  Lookup found = pending.wait_until(deadline.at());
  if (found.timed_out)
    return Error{fmt::format("Could not resolve {} within {}", quoted_prefix(host), deadline.limit_text()),
                 kLookupTimedOut};
  if (!found.ok()) {
    // EAI_SYSTEM only says that errno holds the reason, so that errno becomes the error and its
    // code.
    if (found.rc == EAI_SYSTEM) return os_failure(found.sys_errno);
    return Error{lookup_error_words(found.rc)};
  }
  return std::move(found.list);
}

Result<UniqueFd> connect_address(const sockaddr* addr, socklen_t len, const Deadline& deadline) {
  UniqueFd fd(::socket(addr->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return os_failure(errno);
  if (::connect(fd.get(), addr, len) == 0) return fd;
  if (errno != EINPROGRESS) return os_failure(errno);
  for (;;) {
    pollfd p{fd.get(), POLLOUT, 0};
    int n = ::poll(&p, 1, deadline.left_ms());
    // After a signal the wait is taken from the deadline again, so interruptions do not extend it.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_failure(errno);
    if (n == 0) return Error{"timed out", kConnectTimedOut};
    // Writable only means the attempt is over; SO_ERROR tells whether it connected.
    int err = 0;
    socklen_t elen = sizeof err;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &elen) != 0) return os_failure(errno);
    if (err != 0) return os_failure(err);
    return fd;
  }
}

namespace {

// Families taken in turn, starting with the resolver's first choice, so a
// family that does not answer costs one attempt's head start, not every
// address of it.
std::vector<const addrinfo*> interleaved(const addrinfo* list) {
  // Order within a family is kept: A1 A2 A3 B1 becomes A1 B1 A2 A3. A null list gives an empty
  // result.
  std::vector<const addrinfo*> first, other;
  for (const addrinfo* a = list; a; a = a->ai_next)
    (a->ai_family == list->ai_family ? first : other).push_back(a);
  std::vector<const addrinfo*> out;
  for (std::size_t i = 0; i < std::max(first.size(), other.size()); ++i) {
    if (i < first.size()) out.push_back(first[i]);
    if (i < other.size()) out.push_back(other[i]);
  }
  return out;
}

}  // namespace

Result<UniqueFd> connect_addresses(const addrinfo* list, const Deadline& deadline) {
  auto order = interleaved(list);
  std::vector<UniqueFd> pending;
  std::size_t next = 0;
  // Returned as it stands when the list is empty.
  Error last = os_failure(ECONNREFUSED);
  auto next_start = Deadline::Clock::now();
  for (;;) {
    if (deadline.passed()) return Error{"timed out", kConnectTimedOut};
    // The next address starts when the ones before it have failed, or have
    // not answered within the head start; they go on meanwhile.
    if (next < order.size() && (pending.empty() || Deadline::Clock::now() >= next_start)) {
      const addrinfo* a = order[next++];
      UniqueFd fd(::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
      if (!fd) {
        last = os_failure(errno);
        continue;
      }
      if (::connect(fd.get(), a->ai_addr, a->ai_addrlen) == 0) return fd;
      if (errno != EINPROGRESS) {
        // next_start is left alone, so an address that fails at once passes its turn on without
        // the head start.
        last = os_failure(errno);
        continue;
      }
      pending.push_back(std::move(fd));
      next_start = Deadline::Clock::now() + kConnectAttemptDelay;
      continue;
    }
    if (pending.empty()) return last;
    int wait = deadline.left_ms();
    // Wakes for whichever comes first, the deadline or the next address's turn.
    if (next < order.size()) wait = std::min(wait, poll_ms_until(next_start));
    std::vector<pollfd> polls;
    for (const auto& fd : pending) polls.push_back({fd.get(), POLLOUT, 0});
    int n = ::poll(polls.data(), polls.size(), wait);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_failure(errno);
    // Backwards, because erasing from pending shifts only later entries, so polls[i] and
    // pending[i] still match for those left to check.
    for (std::size_t i = polls.size(); i-- > 0;) {
      if (!polls[i].revents) continue;
      int err = 0;
      socklen_t elen = sizeof err;
      if (::getsockopt(polls[i].fd, SOL_SOCKET, SO_ERROR, &err, &elen) != 0) err = errno;
      if (err == 0) return std::move(pending[i]);  // the others close as they go
      last = os_failure(err);
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

Result<UniqueFd> connect_tcp(const std::string& area, const std::string& host, const std::string& port,
                             const Deadline& deadline) {
  auto pending = start_lookup_tcp(area, host, port);
  return connect_tcp(pending, host, deadline);
}

Result<UniqueFd> connect_tcp(PendingLookup& pending, const std::string& host, const Deadline& deadline) {
  // Owns the address list, which connect_addresses reads through raw pointers, so it has to live
  // until that returns.
  auto found = lookup_tcp(pending, host, deadline);
  if (!found) return found.error();
  return connect_addresses(found->get(), deadline);
}

bool is_ip_literal(const std::string& host) {
  // Sixteen bytes hold the larger, IPv6 form. Brackets are not accepted: "::1" passes, "[::1]"
  // does not.
  unsigned char buf[16];
  return ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace vx
