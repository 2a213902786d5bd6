// Default interface, gateway, counters and media from rtnetlink and ethtool.
#include "platform/linux_link.hpp"

#include <arpa/inet.h>
#include <linux/ethtool.h>
#include <linux/if.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <linux/sockios.h>
#include <netlink/netlink.h>
#include <netlink/route/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/neighbour.h>
#include <netlink/route/route.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace vx::platform {
namespace {

struct SockDel {
  void operator()(nl_sock* s) const { nl_socket_free(s); }
};
struct CacheDel {
  void operator()(nl_cache* c) const { nl_cache_free(c); }
};
struct ObjPut {
  void operator()(nl_object* o) const { nl_object_put(o); }
};
using Sock = std::unique_ptr<nl_sock, SockDel>;
using Cache = std::unique_ptr<nl_cache, CacheDel>;

// Gives each caller its own connected socket, or null on failure. When the connect fails, the
// smart pointer frees the allocated socket on the way out.
Sock route_socket() {
  Sock s(nl_socket_alloc());
  if (!s || nl_connect(s.get(), NETLINK_ROUTE) < 0) return nullptr;
  return s;
}

std::string addr_text(nl_addr* a) {
  if (!a) return {};
  char buf[INET6_ADDRSTRLEN] = {};
  int fam = nl_addr_get_family(a);
  // The family is checked first because inet_ntop takes only IPv4 and IPv6; a link-layer address
  // gives empty text, which callers treat as no address.
  if ((fam != AF_INET && fam != AF_INET6) || !inet_ntop(fam, nl_addr_get_binary_addr(a), buf, sizeof buf))
    return {};
  return buf;
}

// Copies the bytes out, so the result outlives the netlink object that owns the address. An
// all-zero address, as loopback reports, counts as none.
std::optional<MacAddress> mac_of(nl_addr* a) {
  if (!a || nl_addr_get_len(a) != 6) return std::nullopt;
  MacAddress m;
  std::memcpy(m.data(), nl_addr_get_binary_addr(a), 6);
  bool zero = true;
  for (auto b : m) zero = zero && b == 0;
  if (zero) return std::nullopt;
  return m;
}

struct DefaultRoute {
  int ifindex = 0;
  std::string gateway;
  std::uint32_t priority = UINT32_MAX;
};

// Lowest-metric default route of one family in the main table.
std::optional<DefaultRoute> default_route(nl_cache* routes, int family, int only_ifindex = 0) {
  std::optional<DefaultRoute> best;
  for (nl_object* o = nl_cache_get_first(routes); o; o = nl_cache_get_next(o)) {
    auto* r = reinterpret_cast<rtnl_route*>(o);
    if (rtnl_route_get_family(r) != family || rtnl_route_get_table(r) != RT_TABLE_MAIN) continue;
    if (rtnl_route_get_type(r) != RTN_UNICAST) continue;
    nl_addr* dst = rtnl_route_get_dst(r);
    if (dst && nl_addr_get_prefixlen(dst) != 0) continue;
    if (rtnl_route_get_nnexthops(r) < 1) continue;
    // Only the first hop of a multipath route is considered, for the interface and the gateway
    // alike.
    rtnl_nexthop* nh = rtnl_route_nexthop_n(r, 0);
    int ifindex = rtnl_route_nh_get_ifindex(nh);
    if (ifindex <= 0 || (only_ifindex && ifindex != only_ifindex)) continue;
    std::uint32_t prio = rtnl_route_get_priority(r);
    // On a tie the route seen first stays: metrics 600, 100, 100 pick the second entry, and the
    // third is skipped.
    if (best && best->priority <= prio) continue;
    best = DefaultRoute{ifindex, addr_text(rtnl_route_nh_get_gateway(nh)), prio};
  }
  return best;
}

}  // namespace

Result<DefaultInterface> default_interface() {
  auto fail = [](const char* text) { return Error{text}; };
  Sock sock = route_socket();
  if (!sock) return fail("Cannot open a netlink socket");
  nl_cache* raw = nullptr;
  if (rtnl_route_alloc_cache(sock.get(), AF_UNSPEC, 0, &raw) < 0)
    return fail("Cannot read the routing table");
  Cache routes(raw);
  auto route = default_route(routes.get(), AF_INET);
  if (!route) route = default_route(routes.get(), AF_INET6);
  if (!route) return fail("No default route");

  DefaultInterface out;
  out.ifindex = route->ifindex;
  rtnl_link* link = nullptr;
  if (rtnl_link_get_kernel(sock.get(), route->ifindex, nullptr, &link) < 0)
    return fail("Default interface vanished");
  // Name and hardware address are copied before the link is released below, since libnl's pointers
  // refer into that object.
  out.device = rtnl_link_get_name(link) ? rtnl_link_get_name(link) : "";
  out.mac = mac_of(rtnl_link_get_addr(link));
  rtnl_link_put(link);

  raw = nullptr;
  // A failed address read is tolerated: the interface is still returned, with both address lists
  // empty.
  if (rtnl_addr_alloc_cache(sock.get(), &raw) >= 0) {
    Cache addrs(raw);
    for (nl_object* o = nl_cache_get_first(addrs.get()); o; o = nl_cache_get_next(o)) {
      auto* a = reinterpret_cast<rtnl_addr*>(o);
      if (rtnl_addr_get_ifindex(a) != route->ifindex) continue;
      std::string text = addr_text(rtnl_addr_get_local(a));
      if (text.empty()) continue;
      (rtnl_addr_get_family(a) == AF_INET ? out.ipv4 : out.ipv6).push_back(text);
    }
  }

  GatewayInfo gw;
  auto add_gateway = [&](const std::string& text) {
    if (text.empty()) return;
    (text.find(':') == std::string::npos ? gw.ipv4 : gw.ipv6).push_back(text);
  };
  add_gateway(route->gateway);
  auto other = default_route(routes.get(), route->gateway.find(':') == std::string::npos ? AF_INET6 : AF_INET,
                             route->ifindex);
  if (other) add_gateway(other->gateway);
  // With no gateway address from either route, as on a point-to-point link, out.gateway stays
  // unset.
  if (!gw.ipv4.empty() || !gw.ipv6.empty()) {
    gw.mac = neighbour_mac(route->ifindex, !gw.ipv4.empty() ? gw.ipv4.front() : gw.ipv6.front());
    out.gateway = gw;
  }
  return out;
}

std::optional<MacAddress> neighbour_mac(int ifindex, const std::string& ip) {
  Sock sock = route_socket();
  if (!sock) return std::nullopt;
  nl_addr* dst = nullptr;
  if (nl_addr_parse(ip.c_str(), AF_UNSPEC, &dst) < 0) return std::nullopt;
  std::unique_ptr<nl_addr, void (*)(nl_addr*)> dst_guard(dst, nl_addr_put);
  nl_cache* raw = nullptr;
  if (rtnl_neigh_alloc_cache(sock.get(), &raw) < 0) return std::nullopt;
  Cache cache(raw);
  // The lookup returns a counted reference, so it must be put back once the address has been
  // copied.
  rtnl_neigh* n = rtnl_neigh_get(cache.get(), ifindex, dst);
  if (!n) return std::nullopt;
  std::optional<MacAddress> mac;
  int state = rtnl_neigh_get_state(n);
  // The state is a bit mask. Failed or incomplete entries have no resolved address, and NOARP
  // entries were never resolved, so they yield nullopt.
  if (!(state & (NUD_FAILED | NUD_INCOMPLETE | NUD_NOARP))) mac = mac_of(rtnl_neigh_get_lladdr(n));
  rtnl_neigh_put(n);
  return mac;
}

LinkCounters link_counters(const std::string& device) {
  LinkCounters out;
  Sock sock = route_socket();
  if (!sock) return out;
  rtnl_link* link = nullptr;
  // Index 0 makes libnl look the link up by name. If that fails, the counters stay unset instead
  // of zero, so unread and error-free remain distinct.
  if (rtnl_link_get_kernel(sock.get(), 0, device.c_str(), &link) < 0) return out;
  switch (rtnl_link_get_operstate(link)) {
    case IF_OPER_UP:
      out.status = "active";
      break;
    case IF_OPER_DOWN:
    case IF_OPER_LOWERLAYERDOWN:
    case IF_OPER_NOTPRESENT:
      out.status = "inactive";
      break;
    default: {
      char buf[32];
      // States such as dormant or unknown pass through as libnl's own text, copied into the string
      // before buf goes out of scope.
      out.status = rtnl_link_operstate2str(rtnl_link_get_operstate(link), buf, sizeof buf);
    }
  }
  out.input_errors = rtnl_link_get_stat(link, RTNL_LINK_RX_ERRORS);
  out.output_errors = rtnl_link_get_stat(link, RTNL_LINK_TX_ERRORS);
  out.collisions = rtnl_link_get_stat(link, RTNL_LINK_COLLISIONS);
  rtnl_link_put(link);
  return out;
}

LinkMedia link_media(const std::string& device) {
  LinkMedia out;
  // IFNAMSIZ is 16 with the terminator, so names of up to 15 characters pass; the zeroed ifreq
  // then supplies the ending null after the memcpy.
  if (device.empty() || device.size() >= IFNAMSIZ) return out;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return out;
  ethtool_cmd cmd{};
  cmd.cmd = ETHTOOL_GSET;
  ifreq ifr{};
  std::memcpy(ifr.ifr_name, device.data(), device.size());
  ifr.ifr_data = reinterpret_cast<char*>(&cmd);
  if (::ioctl(fd, SIOCETHTOOL, &ifr) == 0) {
    // The helper joins two 16-bit halves: a high part of 1 and a low part of 34464 give 65536 +
    // 34464 = 100000, shown as "100000Mb/s". SPEED_UNKNOWN is -1, hence the cast before comparing.
    std::uint32_t speed = ethtool_cmd_speed(&cmd);
    if (speed != 0 && speed != static_cast<std::uint32_t>(SPEED_UNKNOWN))
      out.speed = std::to_string(speed) + "Mb/s";
    if (cmd.duplex == DUPLEX_FULL) out.duplex = "full-duplex";
    if (cmd.duplex == DUPLEX_HALF) out.duplex = "half-duplex";
  }
  ::close(fd);
  return out;
}

}  // namespace vx::platform
