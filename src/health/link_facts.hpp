#pragma once
// Facts of the local link: the joined Wi-Fi network, the default
// interface's media, state and error counters, and the path MTU.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vx::health {

struct WifiLinkInfo {
  std::optional<std::string> ssid;
  std::optional<std::int32_t> rssi;
  std::optional<std::int32_t> noise;
  std::optional<std::string> channel;
  std::optional<std::string> phy;
  std::optional<double> rate;
  std::optional<std::uint8_t> signal_pct;  // never set by these sources
  bool rssi_estimated = false;
};

struct LinkFacts {
  WifiLinkInfo wifi;
  std::optional<std::string> speed;
  std::optional<std::string> duplex;
  std::optional<std::string> status;
  std::optional<std::uint64_t> input_errors;
  std::optional<std::uint64_t> output_errors;
  std::optional<std::uint64_t> collisions;
};

// The current Wi-Fi link (nl80211); empty when none is joined.
WifiLinkInfo wifi_link_info();
// Wi-Fi facts, then the default interface's media, state and counters.
LinkFacts link_facts_probe();

// Largest don't-fragment IPv4 packet toward `host` (806..1500), or nullopt;
// ping is looked up in `program_path`.
std::optional<std::uint32_t> probe_path_mtu(const std::string& host, const std::string& program_path);
// The binary search alone; `passes(payload)` sends one probe of that payload.
std::optional<std::uint32_t> path_mtu_search(const std::function<bool(std::uint32_t)>& passes);

}  // namespace vx::health
