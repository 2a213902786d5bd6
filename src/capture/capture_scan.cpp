// scan mode: asks the kernel (nl80211) to start a Wi-Fi scan on one
// interface and exits; the scan goes on without us, and the application
// reads its results, which need no privilege.
#include <errno.h>
#include <linux/capability.h>
#include <linux/nl80211.h>
#include <net/if.h>
#include <netlink/errno.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/netlink.h>

#include <cstring>
#include <memory>

#include "capture/capture_io.hpp"
#include "capture/capture_wire.hpp"

namespace vx::capture {

namespace {

int errno_of_nl(int nl_err) {
  switch (-nl_err) {
    case NLE_PERM:
      return EPERM;
    case NLE_BUSY:
      return EBUSY;
    case NLE_NODEV:
      return ENODEV;
    case NLE_OPNOTSUPP:
      return EOPNOTSUPP;
    case NLE_AGAIN:
      return EAGAIN;
    case NLE_OBJ_NOTFOUND:
      return ENOENT;
    default:
      return 0;
  }
}

}  // namespace

int run_scan(int argc, char** argv) {
  keep_only_caps({CAP_NET_ADMIN});
  if (argc != 1) return fail(EINVAL, "usage: vextorin-capture scan <interface>");
  const char* ifname = argv[0];
  if (std::strlen(ifname) >= IFNAMSIZ) return fail(ENODEV, std::strerror(ENODEV));
  unsigned ifindex = if_nametoindex(ifname);
  if (!ifindex) return fail(ENODEV, std::strerror(ENODEV));

  std::unique_ptr<nl_sock, void (*)(nl_sock*)> sock(nl_socket_alloc(), nl_socket_free);
  if (!sock) return fail(ENOMEM, std::strerror(ENOMEM));
  if (int rc = genl_connect(sock.get()); rc < 0) return fail(errno_of_nl(rc), nl_geterror(rc));
  int family = genl_ctrl_resolve(sock.get(), "nl80211");
  if (family < 0) return fail(ENOENT, nl_geterror(family));
  nl_msg* msg = nlmsg_alloc();
  if (!msg) return fail(ENOMEM, std::strerror(ENOMEM));
  genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, family, 0, 0, NL80211_CMD_TRIGGER_SCAN, 0);
  nla_put_u32(msg, NL80211_ATTR_IFINDEX, ifindex);
  // One wildcard SSID: an active scan, so hidden and quiet networks answer.
  nlattr* ssids = nla_nest_start(msg, NL80211_ATTR_SCAN_SSIDS);
  nla_put(msg, 1, 0, "");
  nla_nest_end(msg, ssids);
  int rc = nl_send_sync(sock.get(), msg);  // frees msg
  // A scan already running gives the same fresh results.
  if (rc < 0 && errno_of_nl(rc) != EBUSY) return fail(errno_of_nl(rc), nl_geterror(rc));
  record(capture_wire::kListening, ifname, static_cast<std::uint32_t>(std::strlen(ifname)));
  return 0;
}

}  // namespace vx::capture
