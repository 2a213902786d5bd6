// The kernel's IPv4 neighbour table over rtnetlink: what the ARP listing
// shows, without needing net-tools installed.
#include <linux/neighbour.h>
#include <netlink/netlink.h>
#include <netlink/route/neighbour.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

#include "platform/linux_link.hpp"
#include "util/byte_reader.hpp"

namespace vx::platform {

namespace {
// The kernel's own NUD_VALID, which its uapi headers do not export.
constexpr int kValid = NUD_PERMANENT | NUD_NOARP | NUD_REACHABLE | NUD_PROBE | NUD_STALE | NUD_DELAY;
}  // namespace

std::map<std::uint32_t, std::string> ipv4_neighbour_table() {
  std::map<std::uint32_t, std::string> table;
  std::unique_ptr<nl_sock, void (*)(nl_sock*)> sock(nl_socket_alloc(), nl_socket_free);
  if (!sock || nl_connect(sock.get(), NETLINK_ROUTE) < 0) return table;
  nl_cache* raw = nullptr;
  if (rtnl_neigh_alloc_cache(sock.get(), &raw) < 0) return table;
  std::unique_ptr<nl_cache, void (*)(nl_cache*)> cache(raw, nl_cache_free);
  for (nl_object* o = nl_cache_get_first(cache.get()); o; o = nl_cache_get_next(o)) {
    auto* n = reinterpret_cast<rtnl_neigh*>(o);
    if (rtnl_neigh_get_family(n) != AF_INET) continue;
    // Incomplete and failed entries carry no usable address; the ARP
    // listing shows them as "<incomplete>".
    if (!(rtnl_neigh_get_state(n) & kValid)) continue;
    nl_addr* dst = rtnl_neigh_get_dst(n);
    nl_addr* ll = rtnl_neigh_get_lladdr(n);
    if (!dst || nl_addr_get_len(dst) != 4 || !ll || nl_addr_get_len(ll) != 6) continue;
    auto* d = static_cast<const std::uint8_t*>(nl_addr_get_binary_addr(dst));
    std::uint32_t ip = load_be32(d);
    MacAddress mac;
    std::memcpy(mac.data(), nl_addr_get_binary_addr(ll), 6);
    table[ip] = format_mac(mac);  // one address on two links: the last read wins
  }
  return table;
}

}  // namespace vx::platform
