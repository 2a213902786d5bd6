#include "dhcp/dhcp.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>

#include "dhcp/dhcp_packet.hpp"

namespace vx {

std::array<std::uint8_t, 6> probe_hardware_address() {
  std::array<std::uint8_t, 6> mac{0x02, 0, 0, 0, 0, 0x01};
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return mac;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET) continue;
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    auto* ll = reinterpret_cast<sockaddr_ll*>(i->ifa_addr);
    if (ll->sll_halen != 6 || std::all_of(ll->sll_addr, ll->sll_addr + 6, [](auto b) { return b == 0; })) continue;
    std::copy(ll->sll_addr, ll->sll_addr + 6, mac.begin());
    break;
  }
  ::freeifaddrs(list);
  return mac;
}

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::vector<DhcpOffer> dhcp_discover_probe(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  Fd s{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  if (s.fd < 0) throw CommandError(fmt::format("Could not bind a UDP socket: {}", os_error_text(errno)));
  int on = 1;
  ::setsockopt(s.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(68);
  // Offers are broadcast to port 68; a socket on any other port would hear
  // nothing and the silence would read as "no DHCP server".
  if (::bind(s.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    throw CommandError(fmt::format(
        "Could not bind UDP port 68: {}. The DHCP probe needs administrator rights and a port no DHCP client holds.",
        os_error_text(errno)));
  if (::setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
    throw CommandError(fmt::format("Could not enable broadcast: {}", os_error_text(errno)));

  std::uint32_t xid = std::random_device{}();
  auto packet = build_dhcp_discover(xid, probe_hardware_address());
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(67);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  if (::sendto(s.fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
    throw CommandError(fmt::format("Could not broadcast DHCPDISCOVER: {}", os_error_text(errno)));

  auto deadline = Clock::now() + timeout;
  std::vector<DhcpOffer> offers;
  std::vector<std::string> seen;
  std::uint8_t buf[1500];
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{s.fd, POLLIN, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left));
    if (rc == 0) break;
    if (rc < 0) {
      if (errno == EINTR) continue;
      throw CommandError(os_error_text(errno));
    }
    sockaddr_in from{};
    socklen_t flen = sizeof from;
    ssize_t n = ::recvfrom(s.fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &flen);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      throw CommandError(os_error_text(errno));
    }
    char sender[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
    auto offer = parse_dhcp_offer({buf, static_cast<std::size_t>(n)}, xid, sender);
    if (!offer || std::find(seen.begin(), seen.end(), offer->server_ip) != seen.end()) continue;
    seen.push_back(offer->server_ip);
    offers.push_back(std::move(*offer));
  }
  return offers;
}

namespace {

Json dhcp_probe(Invocation& inv) {
  auto ms = read_u64_arg(inv, "timeoutMs");
  auto offers = dhcp_discover_probe(std::chrono::milliseconds(std::clamp<std::uint64_t>(ms, 500, 15000)));
  Json out = Json::array();
  for (const auto& o : offers) out.push_back(o.to_json());
  return out;
}

}  // namespace

void register_dhcp_commands(Catalogue& c) { c.task("dhcp_probe", dhcp_probe); }

}  // namespace vx
