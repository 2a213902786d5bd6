// vextorin-capture <interface>: listens for LLDP and CDP frames on one
// interface and writes them to standard output. The only program that needs
// cap_net_raw; it decodes nothing, the application does.
#include <errno.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <pcap/pcap.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "discovery/capture_wire.hpp"

namespace {

bool write_all(const void* data, std::size_t len) {
  auto p = static_cast<const char*>(data);
  while (len > 0) {
    ssize_t n = ::write(1, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

bool record(char kind, const void* data, std::uint32_t len) {
  unsigned char head[5] = {static_cast<unsigned char>(kind), static_cast<unsigned char>(len >> 24),
                           static_cast<unsigned char>(len >> 16), static_cast<unsigned char>(len >> 8),
                           static_cast<unsigned char>(len)};
  return write_all(head, 5) && write_all(data, len);
}

int fail(int err, const std::string& text) {
  std::string payload = std::to_string(err) + "\t" + text;
  record(vx::capture_wire::kError, payload.data(), static_cast<std::uint32_t>(payload.size()));
  return 1;
}

// pcap reports its own codes; the errno behind them where there is one.
int errno_of_pcap(int code) {
  switch (code) {
    case PCAP_ERROR_PERM_DENIED: return EPERM;
    case PCAP_ERROR_NO_SUCH_DEVICE: return ENODEV;
    case PCAP_ERROR_IFACE_NOT_UP: return ENETDOWN;
    default: return 0;
  }
}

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
  if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') return fail(EINVAL, "usage: vextorin-capture <interface>");
  const char* ifname = argv[1];
  if (std::strlen(ifname) >= IFNAMSIZ) return fail(ENODEV, std::strerror(ENODEV));

  char errbuf[PCAP_ERRBUF_SIZE] = {};
  pcap_t* p = pcap_create(ifname, errbuf);
  if (!p) return fail(0, errbuf);
  pcap_set_snaplen(p, 65535);
  pcap_set_promisc(p, 0);
  pcap_set_immediate_mode(p, 1);
  pcap_set_timeout(p, 500);
  int rc = pcap_activate(p);
  if (rc < 0) {
    int err = errno_of_pcap(rc);
    return fail(err, err ? std::strerror(err) : pcap_geterr(p));
  }
  pcap_setdirection(p, PCAP_D_IN);  // what others advertise, not what leaves this host
  // Only the two protocols reach us; the kernel drops the rest.
  bpf_program prog{};
  if (pcap_compile(p, &prog, "ether proto 0x88cc or ether dst 01:00:0c:cc:cc:cc", 1, PCAP_NETMASK_UNKNOWN) == 0) {
    pcap_setfilter(p, &prog);
    pcap_freecode(&prog);
  }
  int group_fd = join_groups(static_cast<int>(if_nametoindex(ifname)));
  (void)group_fd;

  if (!record(vx::capture_wire::kListening, ifname, static_cast<std::uint32_t>(std::strlen(ifname)))) return 0;
  for (;;) {
    pcap_pkthdr* hdr = nullptr;
    const u_char* data = nullptr;
    int r = pcap_next_ex(p, &hdr, &data);
    if (r == 0) continue;
    if (r < 0) {
      std::string text = pcap_geterr(p);
      return fail(errno ? errno : 0, text.empty() ? "capture ended" : text);
    }
    std::uint32_t len = hdr->caplen > vx::capture_wire::kMaxPayload ? vx::capture_wire::kMaxPayload : hdr->caplen;
    if (!record(vx::capture_wire::kFrame, data, len)) return 0;  // the application went away
  }
}
