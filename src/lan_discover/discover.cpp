#include "lan_discover/discover.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lan_discover/records_json.hpp"
#include "util/command_error.hpp"
#include "util/fd.hpp"
#include "util/os_error.hpp"

namespace vx {

namespace {

constexpr const char* kServices[] = {
    "_services._dns-sd._udp.local", "_http._tcp.local",    "_ipp._tcp.local",  "_printer._tcp.local",
    "_googlecast._tcp.local",       "_airplay._tcp.local", "_raop._tcp.local", "_ssh._tcp.local",
};
constexpr auto kReadWait = std::chrono::milliseconds(400);

// A bound UDP socket, or -1 with `err` set to why it could not be made.
int open_udp(int& err) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    err = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

sockaddr_in v4(const char* ip, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip, &a.sin_addr);
  return a;
}

// Reads the datagrams that are ready without waiting, a bounded batch at a
// time and never past the deadline: a sender that never pauses can neither
// hold the scan past it nor starve the other socket.
template <class F>
void drain(int fd, std::chrono::steady_clock::time_point deadline, F&& on_datagram) {
  std::uint8_t buf[4096];
  for (int i = 0; i < 64 && std::chrono::steady_clock::now() < deadline; ++i) {
    sockaddr_storage from{};
    socklen_t flen = sizeof from;
    ssize_t n = ::recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &flen);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    on_datagram(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)), from);
  }
}

}  // namespace

Result<LanScan> lan_discovery_scan(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + timeout;

  // Why a socket could not be made (no descriptors left...): then the
  // cause is this system, not the LAN.
  int open_err = 0;
  UniqueFd mdns{open_udp(open_err)};
  if (mdns.get() >= 0) {
    ip_mreq join{};
    inet_pton(AF_INET, "224.0.0.251", &join.imr_multiaddr);
    join.imr_interface.s_addr = htonl(INADDR_ANY);
    ::setsockopt(mdns.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join);
    auto to = v4("224.0.0.251", 5353);
    for (const char* s : kServices) {
      auto q = build_mdns_query(s);
      ::sendto(mdns.get(), q.data(), q.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
  }
  UniqueFd ssdp{open_udp(open_err)};
  if (ssdp.get() >= 0) {
    int on = 1;
    ::setsockopt(ssdp.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    auto to = v4("239.255.255.250", 1900);
    if (::sendto(ssdp.get(), kSsdpSearch, std::strlen(kSsdpSearch), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to) < 0)
      ssdp.reset();
  }
  if (mdns.get() < 0 && ssdp.get() < 0) {
    if (open_err) return Error{"Could not open mDNS or SSDP sockets: " + os_error_text(open_err), open_err};
    return Error{"Could not open mDNS or SSDP sockets — the LAN may block multicast."};
  }

  LanRowSet rows;
  for (;;) {
    // Rounded up: a remainder below one millisecond must not turn into a
    // wait of zero that spins, nor into an endless one.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    auto wait = std::min(left, kReadWait);
    pollfd fds[2];
    nfds_t n = 0;
    if (mdns.get() >= 0) fds[n++] = {mdns.get(), POLLIN, 0};
    if (ssdp.get() >= 0) fds[n++] = {ssdp.get(), POLLIN, 0};
    int rc = ::poll(fds, n, static_cast<int>(wait.count()));
    if (rc <= 0) continue;
    for (nfds_t i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == mdns.get()) {
        drain(mdns.get(), deadline,
              [&](auto bytes, const sockaddr_storage&) { parse_mdns_message(bytes, rows); });
      } else {
        drain(ssdp.get(), deadline, [&](auto bytes, const sockaddr_storage& from) {
          if (from.ss_family != AF_INET) return;
          char ip[INET_ADDRSTRLEN] = {};
          inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(from).sin_addr, ip, sizeof ip);
          if (auto row = parse_ssdp_message(bytes, ip)) rows.add(std::move(*row));
        });
      }
    }
  }
  // The set is ordered by source, then name (bytewise), as the page lists them.
  return LanScan{{rows.rows().begin(), rows.rows().end()}, rows.ignored()};
}

namespace {

Json lan_discover(Invocation& inv) {
  auto ms = read_u64_arg(inv, "timeoutMs");
  auto scan = value_or_throw(
      lan_discovery_scan(std::chrono::milliseconds(std::clamp<std::uint64_t>(ms, 500, 15000))));
  Json out = Json::array();
  for (const auto& r : scan.rows) out.push_back(lan_device_json(r));
  // The answer stays a list of rows; when the set filled up, its last row
  // also says how many new rows were left out.
  if (scan.ignored > 0 && !out.empty()) out.back()["ignored"] = scan.ignored;
  return out;
}

}  // namespace

void register_lan_discover_commands(Catalogue& c) {
  c.task("lan_discover", lan_discover).args({arg::u64("timeoutMs")});
}

}  // namespace vx
