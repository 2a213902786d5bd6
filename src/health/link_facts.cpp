// Link facts on Linux: nl80211 for Wi-Fi, rtnetlink and ethtool for the
// wired side, iputils ping for the path MTU.
#include "health/link_facts.hpp"

#include <chrono>
#include <vector>

#include "platform/linux_link.hpp"
#include "util/child.hpp"

namespace vx::health {

WifiLinkInfo wifi_link_info() {
  WifiLinkInfo w;
  auto link = platform::joined_wifi();
  if (!link) return w;
  w.ssid = link->ssid;
  w.rssi = link->rssi;
  w.noise = link->noise;
  w.channel = link->channel;
  w.phy = link->phy;
  w.rate = link->rate_mbps;
  return w;
}

LinkFacts link_facts_probe() {
  LinkFacts f;
  f.wifi = wifi_link_info();
  auto iface = platform::default_interface();
  // Without a default interface the Wi-Fi facts gathered above are still returned.
  if (!iface) return f;
  auto media = platform::link_media(iface->device);
  f.speed = media.speed;
  f.duplex = media.duplex;
  auto counters = platform::link_counters(iface->device);
  f.status = counters.status;
  f.input_errors = counters.input_errors;
  f.output_errors = counters.output_errors;
  f.collisions = counters.collisions;
  return f;
}

// Binary search over ping payloads; the 28 added are the IPv4 and ICMP headers, 20 and 8 bytes, so
// a payload of 1472 means a 1500-byte packet. It relies on every size below a passing one passing
// too.
std::optional<std::uint32_t> path_mtu_search(const std::function<bool(std::uint32_t)>& passes) {
  std::uint32_t lo = 548, hi = 1472;
  std::optional<std::uint32_t> best;
  int failures = 0;
  while (lo <= hi) {
    std::uint32_t mid = (lo + hi) / 2;
    if (passes(mid)) {
      best = mid + 28;
      lo = mid + 1;
      failures = 0;
    } else {
      // Two failures before any success end the search: 1010 fails, then 778 fails, and the result
      // is nullopt. If 778 passes instead, later failures only narrow the range.
      if (++failures >= 2 && !best) break;
      hi = mid - 1;
    }
  }
  return best;
}

std::optional<std::uint32_t> probe_path_mtu(const std::string& host, const std::string& program_path) {
  // A leading "-" would be read as an option by ping.
  if (host.empty() || host.front() == '-') return std::nullopt;
  return path_mtu_search([&](std::uint32_t payload) {
    // Ping fails when no reply arrives, so a lost probe counts the same as one that was too large.
    auto r = run_capture(
        {"ping", "-4", "-n", "-M", "do", "-s", std::to_string(payload), "-c", "1", "-W", "1", host},
        std::chrono::seconds(3), nullptr, program_path);
    return r.success();
  });
}

}  // namespace vx::health
