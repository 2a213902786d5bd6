#include "capture/capture_pcap.hpp"

#include <errno.h>
#include <net/if.h>

#include <cstring>

namespace vx::capture {

namespace {

// pcap reports its own codes; the errno behind them where there is one.
int errno_of_pcap(int code) {
  switch (code) {
    case PCAP_ERROR_PERM_DENIED:
      return EPERM;
    case PCAP_ERROR_NO_SUCH_DEVICE:
      return ENODEV;
    case PCAP_ERROR_IFACE_NOT_UP:
      return ENETDOWN;
    default:
      return 0;
  }
}

std::string link_name(int dlt) {
  const char* name = pcap_datalink_val_to_name(dlt);
  return name ? name : std::to_string(dlt);
}

}  // namespace

FilteredCapture::~FilteredCapture() {
  if (compiled_) pcap_freecode(&prog_);
  if (p_) pcap_close(p_);
}

bool FilteredCapture::open(const char* ifname, const char* filter, CaptureFailure& why) {
  // "any" and pcap's other pseudo devices have no interface index; "any"
  // names the pseudo device even where an interface of that name exists.
  if (std::strcmp(ifname, "any") == 0) {
    why = {0, "Capture needs one interface, not \"any\""};
    return false;
  }
  if (std::strlen(ifname) >= IFNAMSIZ || if_nametoindex(ifname) == 0) {
    why = {ENODEV, std::strerror(ENODEV)};
    return false;
  }
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  p_ = pcap_create(ifname, errbuf);
  if (!p_) {
    why = {0, errbuf};
    return false;
  }
  pcap_set_snaplen(p_, 65535);
  pcap_set_promisc(p_, 0);
  pcap_set_immediate_mode(p_, 1);
  pcap_set_timeout(p_, 500);
  if (int rc = pcap_activate(p_); rc < 0) {
    int err = errno_of_pcap(rc);
    why = {err, err ? std::strerror(err) : pcap_geterr(p_)};
    return false;
  }
  if (int got = pcap_datalink(p_); got != DLT_EN10MB) {
    why = {0, std::string(ifname) + " is not an Ethernet interface (link type " + link_name(got) +
                  "): LLDP and CDP frames are captured on Ethernet only"};
    return false;
  }
  // What others send, not what leaves this host.
  if (pcap_setdirection(p_, PCAP_D_IN) != 0) {
    why = {0, std::string("Could not limit the capture to incoming frames: ") + pcap_geterr(p_)};
    return false;
  }
  if (pcap_compile(p_, &prog_, filter, 1, PCAP_NETMASK_UNKNOWN) != 0) {
    why = {0, std::string("Could not compile the capture filter: ") + pcap_geterr(p_)};
    return false;
  }
  compiled_ = true;
  if (pcap_setfilter(p_, &prog_) != 0) {
    why = {0, std::string("Could not attach the capture filter: ") + pcap_geterr(p_)};
    return false;
  }
  return true;
}

int FilteredCapture::next(const std::uint8_t*& data, std::uint32_t& len, CaptureFailure& why) {
  pcap_pkthdr* hdr = nullptr;
  const u_char* bytes = nullptr;
  int r = pcap_next_ex(p_, &hdr, &bytes);
  if (r == 0) return 0;
  if (r < 0) {
    std::string text = pcap_geterr(p_);
    why = {errno, text.empty() ? "capture ended" : text};
    return -1;
  }
  // The kernel may have queued frames between activation and the filter.
  if (pcap_offline_filter(&prog_, hdr, bytes) == 0) return 0;
  data = bytes;
  len = hdr->caplen;
  return 1;
}

}  // namespace vx::capture
