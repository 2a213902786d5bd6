#pragma once
// Facts about the machine's links read from the kernel: the default
// interface and its gateway (rtnetlink), link state and error counters,
// speed and duplex (ethtool), and the joined Wi-Fi network (nl80211).
// Every reader answers what it could read and never throws.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/mac.hpp"
#include "util/result.hpp"

namespace vx::platform {

struct GatewayInfo {
  std::optional<MacAddress> mac;
  std::vector<std::string> ipv4;
  std::vector<std::string> ipv6;
};

struct DefaultInterface {
  int ifindex = 0;
  std::string device;                       // kernel name, such as "eth0"
  std::optional<std::string> display_name;  // none on Linux
  std::vector<std::string> ipv4;
  std::vector<std::string> ipv6;
  std::optional<MacAddress> mac;
  std::optional<GatewayInfo> gateway;
};

// The interface of the default route (IPv4 preferred, lowest metric first);
// fails when there is none or netlink cannot be read.
Result<DefaultInterface> default_interface();

// Hardware address of a neighbour (such as the gateway) from the kernel's
// neighbour table; nullopt when it has no valid entry.
std::optional<MacAddress> neighbour_mac(int ifindex, const std::string& ip);

// IPv4 neighbours with a valid hardware address (IPv4 in host order ->
// "aa:bb:cc:dd:ee:ff"): the rows the ARP listing shows. Empty when netlink
// cannot be read.
std::map<std::uint32_t, std::string> ipv4_neighbour_table();

struct LinkCounters {
  std::optional<std::string> status;  // "active", "inactive" or the kernel's state
  std::optional<std::uint64_t> input_errors;
  std::optional<std::uint64_t> output_errors;
  std::optional<std::uint64_t> collisions;
};
LinkCounters link_counters(const std::string& device);

struct LinkMedia {
  std::optional<std::string> speed;   // such as "1000Mb/s"
  std::optional<std::string> duplex;  // "full-duplex" or "half-duplex"
};
LinkMedia link_media(const std::string& device);

struct WifiLink {
  std::string device;
  std::optional<std::string> ssid;
  std::optional<std::int32_t> rssi;
  std::optional<std::int32_t> noise;
  std::optional<std::string> channel;  // such as "36 (5GHz, 80MHz)"
  std::optional<std::string> phy;      // such as "802.11ax"
  std::optional<double> rate_mbps;
};
// The first wireless interface joined to a network; nullopt when none is
// (or nl80211 is missing).
std::optional<WifiLink> joined_wifi();

// Channel text from a centre frequency (MHz) and a width (MHz, 0 = unknown).
std::optional<std::string> channel_text(std::uint32_t freq_mhz, std::uint32_t width_mhz);

}  // namespace vx::platform
