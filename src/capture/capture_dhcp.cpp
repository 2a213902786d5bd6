// dhcp mode: broadcasts the DHCPDISCOVER the application wrote to standard
// input from 0.0.0.0:68 through a packet socket, then passes on the BOOTP
// replies to its xid until the time is up. Nothing else leaves or returns:
// the input must be a DISCOVER, and only replies to it are written out.
#include <arpa/inet.h>
#include <errno.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "capture/capture_bootp.hpp"
#include "capture/capture_io.hpp"
#include "capture/capture_wire.hpp"
#include "util/byte_reader.hpp"
#include "util/checksum.hpp"
#include "util/io.hpp"

namespace vx::capture {

namespace {

constexpr std::size_t kMaxDiscover = 576;
constexpr long kMaxWaitMs = 60'000;

bool is_discover(const std::vector<std::uint8_t>& d) {
  static const std::uint8_t cookie[4] = {0x63, 0x82, 0x53, 0x63};
  if (d.size() < 243 || d.size() > kMaxDiscover) return false;
  if (d[0] != 1 || d[1] != 1 || d[2] != 6 || std::memcmp(d.data() + 236, cookie, 4) != 0) return false;
  return d[240] == 53 && d[241] == 1 && d[242] == 1;
}

// IPv4 + UDP 0.0.0.0:68 -> 255.255.255.255:67 around the BOOTP message.
std::vector<std::uint8_t> udp_broadcast(const std::vector<std::uint8_t>& bootp) {
  std::size_t udp_len = 8 + bootp.size(), total = 20 + udp_len;
  std::vector<std::uint8_t> p(total, 0);
  p[0] = 0x45;
  p[2] = static_cast<std::uint8_t>(total >> 8), p[3] = static_cast<std::uint8_t>(total);
  p[8] = 64;
  p[9] = IPPROTO_UDP;
  std::memset(p.data() + 16, 0xFF, 4);
  auto ip_sum = inet_checksum(p.data(), 20);
  p[10] = static_cast<std::uint8_t>(ip_sum >> 8), p[11] = static_cast<std::uint8_t>(ip_sum);
  std::uint8_t* u = p.data() + 20;
  u[1] = 68, u[3] = 67;
  u[4] = static_cast<std::uint8_t>(udp_len >> 8), u[5] = static_cast<std::uint8_t>(udp_len);
  std::memcpy(u + 8, bootp.data(), bootp.size());
  // Pseudo header: source 0, destination 255.255.255.255, protocol, length.
  std::uint32_t pseudo = 0xFFFF + 0xFFFF + IPPROTO_UDP + static_cast<std::uint32_t>(udp_len);
  auto udp_sum = inet_checksum(u, udp_len, pseudo);
  if (udp_sum == 0) udp_sum = 0xFFFF;
  u[6] = static_cast<std::uint8_t>(udp_sum >> 8), u[7] = static_cast<std::uint8_t>(udp_sum);
  return p;
}

// Kernel filter: unfragmented UDP to port 68 (offsets from the IP header).
bool attach_filter(int fd) {
  static sock_filter code[] = {
      {BPF_LD | BPF_B | BPF_ABS, 0, 0, 9},
      {BPF_JMP | BPF_JEQ | BPF_K, 0, 6, IPPROTO_UDP},
      {BPF_LD | BPF_H | BPF_ABS, 0, 0, 6},
      {BPF_JMP | BPF_JSET | BPF_K, 4, 0, 0x1FFF},
      {BPF_LDX | BPF_B | BPF_MSH, 0, 0, 0},
      {BPF_LD | BPF_H | BPF_IND, 0, 0, 2},
      {BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 68},
      {BPF_RET | BPF_K, 0, 0, 0xFFFF},
      {BPF_RET | BPF_K, 0, 0, 0},
  };
  sock_fprog prog{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &prog, sizeof prog) == 0;
}

}  // namespace

int run_dhcp(int argc, char** argv) {
  keep_only_caps({CAP_NET_RAW});
  if (argc != 2) return fail(EINVAL, "usage: vextorin-capture dhcp <interface> <ms>");
  const char* ifname = argv[0];
  char* end = nullptr;
  long wait_ms = std::strtol(argv[1], &end, 10);
  if (!*argv[1] || *end || wait_ms < 0 || wait_ms > kMaxWaitMs) return fail(EINVAL, "invalid wait");
  if (std::strlen(ifname) >= IFNAMSIZ) return fail(ENODEV, std::strerror(ENODEV));

  std::string input;
  (void)read_all(0, input, kMaxDiscover);  // what arrived is checked below, whatever ended the read
  std::vector<std::uint8_t> discover(input.begin(), input.end());
  if (!is_discover(discover)) return fail(EINVAL, "standard input is not a DHCPDISCOVER");

  unsigned ifindex = if_nametoindex(ifname);
  if (!ifindex) return fail(errno ? errno : ENODEV, std::strerror(errno ? errno : ENODEV));
  // Protocol 0: the socket receives nothing until the bind below, which comes
  // after the filter, so no frame from before the filter is ever queued.
  int fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno, std::strerror(errno));
  // The DISCOVER goes to the Ethernet broadcast address.
  ifreq ifr{};
  std::memcpy(ifr.ifr_name, ifname, std::strlen(ifname));
  if (::ioctl(fd, SIOCGIFHWADDR, &ifr) != 0) return fail(errno, std::strerror(errno));
  if (ifr.ifr_hwaddr.sa_family != ARPHRD_ETHER)
    return fail(0, std::string(ifname) + " is not an Ethernet interface: the DHCP probe needs one");
  if (!attach_filter(fd))
    return fail(0, std::string("Could not attach the capture filter: ") + std::strerror(errno));
  sockaddr_ll local{};
  local.sll_family = AF_PACKET;
  local.sll_protocol = htons(ETH_P_IP);
  local.sll_ifindex = static_cast<int>(ifindex);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    return fail(errno, std::strerror(errno));

  auto frame = udp_broadcast(discover);
  sockaddr_ll to = local;
  to.sll_halen = 6;
  std::memset(to.sll_addr, 0xFF, 6);
  if (::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
    return fail(errno, std::strerror(errno));
  if (!record(capture_wire::kListening, ifname, static_cast<std::uint32_t>(std::strlen(ifname)))) return 0;

  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  std::string reply;
  std::uint8_t buf[16384];
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    pollfd p{fd, POLLIN, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left));
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return fail(errno, std::strerror(errno));
    if (rc == 0) return 0;
    sockaddr_ll from{};
    socklen_t flen = sizeof from;
    ssize_t n = ::recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &flen);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return fail(errno, std::strerror(errno));
    }
    if (from.sll_pkttype == PACKET_OUTGOING) continue;
    if (!bootp_reply(buf, static_cast<std::size_t>(n), discover.data() + 4, reply)) continue;
    if (!record(capture_wire::kDatagram, reply.data(), static_cast<std::uint32_t>(reply.size()))) return 0;
  }
}

}  // namespace vx::capture
