/*
 * Turns the system's flat address list into records ready for display. read_system_interfaces
 * copies what getifaddrs returns into entries of its own, so the system list can be freed before
 * it returns. build_interface_list then groups entries by name, turns their addresses into text,
 * with format_ipv6 for IPv6, and sorts the result; it makes no system call, so it also works on
 * hand-made entries.
 */
#include "sysio/interfaces.hpp"

#include <algorithm>
#include <cstring>
#include <tuple>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include "util/byte_reader.hpp"

namespace vx {

std::string format_ipv6(const std::array<std::uint8_t, 16>& a) {
  std::uint16_t g[8];
  for (int i = 0; i < 8; ++i) g[i] = load_be16(a.data() + 2 * i);
  bool mapped = g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0xffff;
  if (mapped) return fmt::format("::ffff:{}.{}.{}.{}", a[12], a[13], a[14], a[15]);
  // The longest run of two or more zero groups, the leftmost on a tie.
  int best = -1, best_len = 0;
  for (int i = 0; i < 8;) {
    if (g[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && g[j] == 0) ++j;
    // The strict comparison keeps the leftmost run on a tie; a single zero group is printed as 0.
    if (j - i > best_len && j - i >= 2) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      out += "::";
      // The loop's own increment skips the last group of the run: fe80:0:0:0:0:0:0:1 has best 1
      // and best_len 6, so i goes from 1 to 6, then 7, giving fe80::1.
      i += best_len - 1;
      continue;
    }
    if (!out.empty() && out.back() != ':') out += ':';
    out += fmt::format("{:x}", g[i]);
  }
  return out;
}

std::vector<InterfaceInfo> build_interface_list(const std::vector<IfAddrEntry>& entries) {
  struct Record {
    std::string name;
    // Points into the caller's entries, which outlive these records.
    std::vector<const IfAddrEntry*> addrs;
    std::optional<MacAddress> hw;
    std::uint32_t flags = 0;
  };
  std::vector<Record> records;
  for (const auto& e : entries) {
    auto it = std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.name == e.name; });
    if (it == records.end()) {
      records.push_back(Record{e.name, {}, std::nullopt, 0});
      // push_back may move the records, so the iterator is taken afresh.
      it = records.end() - 1;
    }
    if (e.kind == IfAddrEntry::Kind::V4 || e.kind == IfAddrEntry::Kind::V6) it->addrs.push_back(&e);
    if (e.kind == IfAddrEntry::Kind::Link && e.hw) it->hw = e.hw;
    // Entries of every kind add their flags, so an interface without an address is still listed
    // with its state.
    it->flags |= e.flags;
  }
  std::vector<InterfaceInfo> out;
  for (const auto& r : records) {
    InterfaceInfo i;
    i.name = r.name;
    for (const auto* a : r.addrs) {
      if (a->kind == IfAddrEntry::Kind::V4)
        i.ipv4.push_back(fmt::format("{}.{}.{}.{}", a->addr[0], a->addr[1], a->addr[2], a->addr[3]));
      else
        i.ipv6.push_back(format_ipv6(a->addr));
    }
    if (r.hw) i.mac = format_mac(*r.hw);
    i.is_up = r.flags & IFF_UP;
    i.is_loopback = r.flags & IFF_LOOPBACK;
    out.push_back(std::move(i));
  }
  // std::string compares bytes as unsigned values; a prefix sorts first.
  std::stable_sort(out.begin(), out.end(), [](const InterfaceInfo& a, const InterfaceInfo& b) {
    // False sorts before true: an up wlan0 precedes a down eth0, and loopback comes last.
    // std::cref lets the tuples compare names without copying them.
    return std::make_tuple(a.is_loopback, !a.is_up, std::cref(a.name)) <
           std::make_tuple(b.is_loopback, !b.is_up, std::cref(b.name));
  });
  return out;
}

std::vector<IfAddrEntry> read_system_interfaces() {
  std::vector<IfAddrEntry> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* p = list; p; p = p->ifa_next) {
    if (!p->ifa_name) continue;
    IfAddrEntry e;
    e.name = p->ifa_name;
    e.flags = p->ifa_flags;
    // May be null; such an entry stays Other but keeps its name and flags.
    const sockaddr* sa = p->ifa_addr;
    if (sa && sa->sa_family == AF_INET) {
      e.kind = IfAddrEntry::Kind::V4;
      std::memcpy(e.addr.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
    } else if (sa && sa->sa_family == AF_INET6) {
      e.kind = IfAddrEntry::Kind::V6;
      std::memcpy(e.addr.data(), &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, 16);
    } else if (sa && sa->sa_family == AF_PACKET) {
      // The link-level entry: an Ethernet-style address, or zeros when the
      // link has none (loopback, tunnels).
      e.kind = IfAddrEntry::Kind::Link;
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(sa);
      MacAddress hw{};
      // An address of another length leaves the zeros in place, and hw is set either way.
      if (ll->sll_halen == 6) std::memcpy(hw.data(), ll->sll_addr, 6);
      e.hw = hw;
    }
    out.push_back(std::move(e));
  }
  ::freeifaddrs(list);
  return out;
}

}  // namespace vx
