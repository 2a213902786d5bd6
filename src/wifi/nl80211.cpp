// Wi-Fi networks from the kernel's nl80211 scan results. A fresh scan is
// asked for first where that is allowed: through NetworkManager, else through
// vextorin-capture (which may hold cap_net_admin); then the results of the
// scan are awaited within a bound. Reading results needs no privilege.
#include <linux/nl80211.h>
#include <net/if.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/netlink.h>
#include <poll.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "capture/capture_wire.hpp"
#include "capture/client.hpp"
#include "platform/nl80211.hpp"
#include "util/result.hpp"
#include "wifi/wifi.hpp"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;

Error scan_failure(const std::string& what, const Error& nl_error) {
  return Error{fmt::format("Failed to run nl80211 scan: {}: {}", what, nl_error.text), nl_error.code};
}

struct WirelessInterface {
  std::uint32_t ifindex = 0;
  std::string name;
};

std::optional<BssRecord> bss_of(nlattr** tb) {
  if (!tb[NL80211_ATTR_BSS]) return std::nullopt;
  nla_policy policy[NL80211_BSS_MAX + 1] = {};
  nlattr* bss[NL80211_BSS_MAX + 1] = {};
  if (nla_parse_nested(bss, NL80211_BSS_MAX, tb[NL80211_ATTR_BSS], policy) < 0) return std::nullopt;
  auto fits = [&](int a, int size) { return bss[a] && nla_len(bss[a]) >= size; };
  BssRecord r;
  if (!bss[NL80211_BSS_BSSID] || nla_len(bss[NL80211_BSS_BSSID]) != 6) return std::nullopt;
  std::memcpy(r.bssid, nla_data(bss[NL80211_BSS_BSSID]), 6);
  if (fits(NL80211_BSS_FREQUENCY, 4)) r.freq_mhz = nla_get_u32(bss[NL80211_BSS_FREQUENCY]);
  if (fits(NL80211_BSS_SIGNAL_MBM, 4))
    r.signal_mbm = static_cast<std::int32_t>(nla_get_u32(bss[NL80211_BSS_SIGNAL_MBM]));
  if (fits(NL80211_BSS_CAPABILITY, 2)) r.capability = nla_get_u16(bss[NL80211_BSS_CAPABILITY]);
  if (fits(NL80211_BSS_STATUS, 4)) {
    auto st = nla_get_u32(bss[NL80211_BSS_STATUS]);
    r.associated = st == NL80211_BSS_STATUS_ASSOCIATED || st == NL80211_BSS_STATUS_IBSS_JOINED;
  }
  // Probe responses carry the fuller set; beacons when that is all there is.
  nlattr* ies = bss[NL80211_BSS_INFORMATION_ELEMENTS] ? bss[NL80211_BSS_INFORMATION_ELEMENTS]
                                                      : bss[NL80211_BSS_BEACON_IES];
  if (ies) r.ies.assign(static_cast<const char*>(nla_data(ies)), static_cast<std::size_t>(nla_len(ies)));
  return r;
}

// Starts a scan on every interface where that is allowed and waits, within
// `wait`, until each started scan has finished. Interfaces where no scan can
// be started keep the results the system already has.
void fresh_scan(const std::vector<WirelessInterface>& interfaces, std::chrono::milliseconds wait) {
  platform::Nl80211 events;
  if (!events.open() || !events.subscribe("scan")) return;
  // Interfaces whose scan has not finished yet.
  std::set<std::uint32_t> pending;
  auto on_event = [&](std::uint8_t cmd, nlattr** tb) {
    if (cmd != NL80211_CMD_NEW_SCAN_RESULTS && cmd != NL80211_CMD_SCAN_ABORTED) return;
    if (tb[NL80211_ATTR_IFINDEX]) pending.erase(nla_get_u32(tb[NL80211_ATTR_IFINDEX]));
  };

  std::vector<std::string> names;
  for (const auto& w : interfaces)
    if (!w.name.empty()) names.push_back(w.name);
  auto by_manager = request_scan_networkmanager(names);
  for (const auto& w : interfaces) {
    if (w.name.empty()) continue;
    bool started = std::find(by_manager.begin(), by_manager.end(), w.name) != by_manager.end();
    if (!started) {
      // A program that cannot start leaves `started` false: the scan we have is used.
      (void)run_capture_program({"scan", w.name}, "", std::chrono::seconds(5),
                                [&](char kind, const std::string&) {
                                  started = kind == capture_wire::kListening;
                                  return false;
                                });
    }
    if (started) pending.insert(w.ifindex);
  }

  auto deadline = Clock::now() + wait;
  while (!pending.empty()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{events.fd(), POLLIN, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) break;
    if (!events.read_events(on_event)) break;
  }
}

}  // namespace

std::optional<BssRecord> parse_scan_message(const std::uint8_t* data, std::size_t len) {
  if (len < NLMSG_HDRLEN + GENL_HDRLEN || len > (1u << 20)) return std::nullopt;
  // Netlink headers and attributes are read in place: align the copy.
  std::vector<std::uint32_t> aligned((len + 3) / 4);
  std::memcpy(aligned.data(), data, len);
  auto* h = reinterpret_cast<nlmsghdr*>(aligned.data());
  if (!nlmsg_ok(h, static_cast<int>(len)) || nlmsg_datalen(h) < static_cast<int>(GENL_HDRLEN))
    return std::nullopt;
  auto* gh = static_cast<genlmsghdr*>(nlmsg_data(h));
  nlattr* tb[NL80211_ATTR_MAX + 1] = {};
  if (nla_parse(tb, NL80211_ATTR_MAX, genlmsg_attrdata(gh, 0), genlmsg_attrlen(gh, 0), nullptr) < 0)
    return std::nullopt;
  return bss_of(tb);
}

Result<std::vector<WifiNetwork>> nl80211_scan(std::chrono::milliseconds wait) {
  platform::Nl80211 nl;
  if (auto opened = nl.open(); !opened)
    return scan_failure(opened.error().code == NLE_NOMEM ? "could not allocate a netlink socket"
                                                         : "could not open a generic netlink socket",
                        opened.error());
  // No wireless driver loaded: a machine without Wi-Fi, told apart from a
  // scan that found no network.
  if (!nl.available()) return Error{kNoWifiAdapter};

  std::vector<WirelessInterface> interfaces;
  auto listed = nl.dump(NL80211_CMD_GET_INTERFACE, 0, [&](nlattr** tb) {
    if (!tb[NL80211_ATTR_IFINDEX]) return;
    WirelessInterface w{nla_get_u32(tb[NL80211_ATTR_IFINDEX]), ""};
    if (tb[NL80211_ATTR_IFNAME]) w.name = nla_get_string(tb[NL80211_ATTR_IFNAME]);
    interfaces.push_back(std::move(w));
  });
  if (!listed) return scan_failure("could not list wireless interfaces", listed.error());
  if (interfaces.empty()) return Error{kNoWifiAdapter};
  fresh_scan(interfaces, wait);

  std::vector<BssRecord> all;
  for (const auto& w : interfaces) {
    std::vector<BssRecord> found;
    // An interface that vanished or is down just has no results.
    auto on_bss = [&](nlattr** tb) {
      if (auto r = bss_of(tb)) found.push_back(std::move(*r));
    };
    if (!nl.dump(NL80211_CMD_GET_SCAN, w.ifindex, on_bss)) continue;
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
