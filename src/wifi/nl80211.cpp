// Wi-Fi networks from the kernel's nl80211 scan results (the last scan the
// system made; starting a scan needs privileges the application lacks).
#include <linux/nl80211.h>
#include <net/if.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/netlink.h>

#include <fmt/format.h>

#include <memory>

#include "lib/error.hpp"
#include "wifi/wifi.hpp"

namespace vx {

namespace {

struct SockFree {
  void operator()(nl_sock* s) const { nl_socket_free(s); }
};
using Sock = std::unique_ptr<nl_sock, SockFree>;

[[noreturn]] void fail(const std::string& what, int nl_err) {
  throw CommandError(fmt::format("Failed to run nl80211 scan: {}: {}", what, nl_geterror(nl_err)));
}

int on_interface(nl_msg* msg, void* arg) {
  auto* list = static_cast<std::vector<std::uint32_t>*>(arg);
  nlattr* tb[NL80211_ATTR_MAX + 1] = {};
  auto* gh = static_cast<genlmsghdr*>(nlmsg_data(nlmsg_hdr(msg)));
  nla_parse(tb, NL80211_ATTR_MAX, genlmsg_attrdata(gh, 0), genlmsg_attrlen(gh, 0), nullptr);
  if (tb[NL80211_ATTR_IFINDEX]) list->push_back(nla_get_u32(tb[NL80211_ATTR_IFINDEX]));
  return NL_SKIP;
}

int on_bss(nl_msg* msg, void* arg) {
  auto* list = static_cast<std::vector<BssRecord>*>(arg);
  nlattr* tb[NL80211_ATTR_MAX + 1] = {};
  auto* gh = static_cast<genlmsghdr*>(nlmsg_data(nlmsg_hdr(msg)));
  nla_parse(tb, NL80211_ATTR_MAX, genlmsg_attrdata(gh, 0), genlmsg_attrlen(gh, 0), nullptr);
  if (!tb[NL80211_ATTR_BSS]) return NL_SKIP;
  nla_policy policy[NL80211_BSS_MAX + 1] = {};
  nlattr* bss[NL80211_BSS_MAX + 1] = {};
  if (nla_parse_nested(bss, NL80211_BSS_MAX, tb[NL80211_ATTR_BSS], policy) < 0) return NL_SKIP;
  BssRecord r;
  if (!bss[NL80211_BSS_BSSID] || nla_len(bss[NL80211_BSS_BSSID]) != 6) return NL_SKIP;
  std::memcpy(r.bssid, nla_data(bss[NL80211_BSS_BSSID]), 6);
  if (bss[NL80211_BSS_FREQUENCY]) r.freq_mhz = nla_get_u32(bss[NL80211_BSS_FREQUENCY]);
  if (bss[NL80211_BSS_SIGNAL_MBM]) r.signal_mbm = static_cast<std::int32_t>(nla_get_u32(bss[NL80211_BSS_SIGNAL_MBM]));
  if (bss[NL80211_BSS_CAPABILITY]) r.capability = nla_get_u16(bss[NL80211_BSS_CAPABILITY]);
  if (bss[NL80211_BSS_STATUS]) {
    auto st = nla_get_u32(bss[NL80211_BSS_STATUS]);
    r.associated = st == NL80211_BSS_STATUS_ASSOCIATED || st == NL80211_BSS_STATUS_IBSS_JOINED;
  }
  if (bss[NL80211_BSS_INFORMATION_ELEMENTS])
    r.ies.assign(static_cast<const char*>(nla_data(bss[NL80211_BSS_INFORMATION_ELEMENTS])),
                 static_cast<std::size_t>(nla_len(bss[NL80211_BSS_INFORMATION_ELEMENTS])));
  list->push_back(std::move(r));
  return NL_SKIP;
}

// Sends one dump request and collects its answers through `cb`.
int dump(nl_sock* sock, int family, std::uint8_t cmd, std::uint32_t ifindex, nl_recvmsg_msg_cb_t cb, void* arg) {
  nl_msg* msg = nlmsg_alloc();
  if (!msg) return -NLE_NOMEM;
  genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, family, 0, NLM_F_DUMP, cmd, 0);
  if (ifindex) nla_put_u32(msg, NL80211_ATTR_IFINDEX, ifindex);
  nl_socket_modify_cb(sock, NL_CB_VALID, NL_CB_CUSTOM, cb, arg);
  int rc = nl_send_auto(sock, msg);
  nlmsg_free(msg);
  if (rc < 0) return rc;
  return nl_recvmsgs_default(sock);
}

}  // namespace

std::vector<WifiNetwork> nl80211_scan() {
  Sock sock(nl_socket_alloc());
  if (!sock) fail("could not allocate a netlink socket", NLE_NOMEM);
  if (int rc = genl_connect(sock.get()); rc < 0) fail("could not open a generic netlink socket", rc);
  int family = genl_ctrl_resolve(sock.get(), "nl80211");
  if (family < 0) fail("the kernel offers no nl80211 interface (no wireless driver loaded)", family);

  std::vector<std::uint32_t> interfaces;
  if (int rc = dump(sock.get(), family, NL80211_CMD_GET_INTERFACE, 0, on_interface, &interfaces); rc < 0)
    fail("could not list wireless interfaces", rc);

  std::vector<BssRecord> all;
  for (auto ifindex : interfaces) {
    std::vector<BssRecord> found;
    // An interface that vanished or is down just has no results.
    if (dump(sock.get(), family, NL80211_CMD_GET_SCAN, ifindex, on_bss, &found) < 0) continue;
    all.insert(all.end(), found.begin(), found.end());
  }
  std::vector<WifiNetwork> out;
  for (const auto& b : all)
    if (b.associated) out.push_back(network_from_bss(b));
  for (const auto& b : all)
    if (!b.associated) out.push_back(network_from_bss(b));
  return out;
}

}  // namespace vx
