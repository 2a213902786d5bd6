// vextorin-capture: the one program that holds network capabilities, so the
// application itself never needs them. Three modes, each keeping only the
// capability it uses:
//   vextorin-capture <interface>               LLDP and CDP frames (cap_net_raw)
//   vextorin-capture dhcp <interface> <ms>     one DHCPDISCOVER from standard
//                                              input, then the replies (cap_net_raw)
//   vextorin-capture scan <interface>          starts a Wi-Fi scan (cap_net_admin)
// It decodes nothing beyond what it must check; the application does.
#include <errno.h>
#include <linux/capability.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "capture/capture_io.hpp"
#include "capture/capture_pcap.hpp"
#include "capture/capture_wire.hpp"

namespace {

using vx::capture::fail;
using vx::capture::record;

// Joins the LLDP and CDP groups, so frames arrive without promiscuous mode.
// The membership lasts while the socket stays open.
int join_groups(int ifindex) {
  int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  static const unsigned char groups[][6] = {
      {0x01, 0x80, 0xc2, 0x00, 0x00, 0x0e},  // LLDP nearest bridge
      {0x01, 0x80, 0xc2, 0x00, 0x00, 0x03},  // LLDP nearest non-TPMR bridge
      {0x01, 0x80, 0xc2, 0x00, 0x00, 0x00},  // LLDP nearest customer bridge
      {0x01, 0x00, 0x0c, 0xcc, 0xcc, 0xcc},  // CDP
  };
  for (const auto& g : groups) {
    packet_mreq mr{};
    mr.mr_ifindex = ifindex;
    mr.mr_type = PACKET_MR_MULTICAST;
    mr.mr_alen = 6;
    std::memcpy(mr.mr_address, g, 6);
    ::setsockopt(fd, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &mr, sizeof mr);
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_DFL);
  if (argc == 4 && std::strcmp(argv[1], "dhcp") == 0) return vx::capture::run_dhcp(argc - 2, argv + 2);
  if (argc == 3 && std::strcmp(argv[1], "scan") == 0) return vx::capture::run_scan(argc - 2, argv + 2);
  vx::capture::keep_only_caps({CAP_NET_RAW});
  if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-')
    return fail(EINVAL, "usage: vextorin-capture <interface> | dhcp <interface> <ms> | scan <interface>");
  const char* ifname = argv[1];

  // Only the two protocols; nothing is written unless this filter is in place.
  vx::capture::FilteredCapture capture;
  vx::capture::CaptureFailure why;
  if (!capture.open(ifname, "ether proto 0x88cc or ether dst 01:00:0c:cc:cc:cc", why))
    return fail(why.err, why.text);
  int group_fd = join_groups(static_cast<int>(if_nametoindex(ifname)));
  (void)group_fd;

  if (!record(vx::capture_wire::kListening, ifname, static_cast<std::uint32_t>(std::strlen(ifname))))
    return 0;
  for (;;) {
    const std::uint8_t* data = nullptr;
    std::uint32_t len = 0;
    int r = capture.next(data, len, why);
    if (r == 0) continue;
    if (r < 0) return fail(why.err, why.text);
    if (len > vx::capture_wire::kMaxPayload) len = vx::capture_wire::kMaxPayload;
    if (!record(vx::capture_wire::kFrame, data, len)) return 0;  // the application went away
  }
}
