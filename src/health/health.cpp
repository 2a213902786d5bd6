// The one-shot health check: five probes in parallel while the command's
// own thread reads the default interface and times the gateway.
#include "health/health.hpp"

#include <arpa/inet.h>
#include <netdb.h>

#include <atomic>
#include <cmath>
#include <future>
#include <memory>

#include "core/resolve.hpp"
#include "core/runtime.hpp"
#include "health/link_facts.hpp"
#include "health/settings.hpp"
#include "health/tcp_connect.hpp"
#include "health/web_probe.hpp"
#include "platform/linux_link.hpp"
#include "util/command_error.hpp"
#include "util/test_settings.hpp"

namespace vx::health {
namespace {

using namespace std::chrono_literals;

struct AnchorResult {
  std::string address;
  std::string family;
  double latency_ms;
};

struct DnsResult {
  bool ok = false;
  std::optional<double> ms;
};

// Runs fn on the runtime's long pool. The probes answer empty results for
// what they cannot measure; anything else they meet reaches the command.
template <class T, class Fn>
std::future<T> start_probe(Fn fn) {
  return spawn_long_future(std::move(fn));
}

std::optional<AnchorResult> probe_anchors(const std::vector<Anchor>& anchors,
                                          std::promise<std::optional<std::string>> anchor_channel) {
  std::vector<std::future<std::optional<double>>> first;
  for (const auto& a : anchors)
    first.push_back(
        start_probe<std::optional<double>>([addr = a.address] { return tcp_connect_ms(addr, 443, 2s); }));
  std::vector<std::optional<double>> values;
  for (auto& f : first) f.wait();
  for (auto& f : first) values.push_back(f.get());

  std::optional<AnchorResult> chosen;
  for (std::size_t i = 0; i < anchors.size() && !chosen; ++i) {
    if (!values[i]) continue;
    double best = *values[i];
    for (int k = 0; k < 2; ++k)
      if (auto again = tcp_connect_ms(anchors[i].address, 443, 1s)) best = std::min(best, *again);
    chosen = AnchorResult{anchors[i].address, anchors[i].family, best};
  }
  anchor_channel.set_value(chosen ? std::optional<std::string>(chosen->address) : std::nullopt);
  return chosen;
}

std::optional<std::uint32_t> path_mtu_thread(std::future<std::optional<std::string>> anchor_channel,
                                             const std::string& program_path) {
  // Without an anchor there is nothing to measure. An anchor probe that
  // failed breaks the channel; the command reports its error from its own
  // future, read before this one.
  std::optional<std::string> anchor = anchor_channel.get();
  if (!anchor) return std::nullopt;
  return probe_path_mtu(*anchor, program_path);
}

DnsResult dns_timing_probe(const std::string& host) {
  auto start = Clock::now();
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  if (!resolve_until("health", host, "443", hints, start + 3s).ok()) return {};
  return {true, elapsed_ms(start)};
}

bool is_link_local_v6(const std::string& text) {
  in6_addr a{};
  if (::inet_pton(AF_INET6, text.c_str(), &a) != 1) return false;
  return a.s6_addr[0] == 0xfe && (a.s6_addr[1] & 0xc0) == 0x80;
}

Json number_or_null(std::optional<double> v) {
  if (!v || !std::isfinite(*v)) return nullptr;
  return *v;
}
template <class T>
Json opt(const std::optional<T>& v) {
  if (!v) return nullptr;
  return *v;
}

struct InterfaceKeys {
  Json interface = nullptr, local_ip = nullptr, mac = nullptr, gateway = nullptr, gateway_mac = nullptr,
       gateway_latency = nullptr;
};

InterfaceKeys interface_keys() {
  InterfaceKeys k;
  auto iface = platform::default_interface();
  if (!iface) return k;
  // The device name: the fixes and the link facts act on it.
  k.interface = iface->device;
  if (!iface->ipv4.empty()) {
    k.local_ip = iface->ipv4.front();
  } else {
    for (const auto& a : iface->ipv6)
      if (!is_link_local_v6(a)) {
        k.local_ip = a;
        break;
      }
  }
  if (iface->mac) k.mac = format_mac(*iface->mac);
  if (!iface->gateway) return k;
  const auto& gw = *iface->gateway;
  std::string gw_text = !gw.ipv4.empty() ? gw.ipv4.front() : !gw.ipv6.empty() ? gw.ipv6.front() : "";
  if (gw_text.empty()) return k;
  k.gateway = gw_text;
  if (!is_link_local_v6(gw_text)) {
    auto ms = tcp_connect_ms(gw_text, 443, 800ms);
    if (!ms) ms = tcp_connect_ms(gw_text, 80, 800ms);
    k.gateway_latency = number_or_null(ms);
  }
  // On Linux the neighbour entry may only exist once traffic has gone out.
  auto gw_mac = gw.mac ? gw.mac : platform::neighbour_mac(iface->ifindex, gw_text);
  if (gw_mac) k.gateway_mac = format_mac(*gw_mac);
  return k;
}

// Clears the running flag on every way out of a run.
struct RunningGuard {
  std::atomic<bool>& running;
  ~RunningGuard() { running.store(false, std::memory_order_release); }
};

}  // namespace

Result<Json> health_check_run(HealthState& state, const Settings& settings, const ProgramPath& programs,
                              std::chrono::steady_clock::time_point asked) {
  bool expected = false;
  if (!state.running.compare_exchange_strong(expected, true))
    return Error{"A health check is already running."};
  RunningGuard guard{state.running};

  std::promise<std::optional<std::string>> anchor_tx;
  auto anchor_rx = anchor_tx.get_future();
  auto anchors = start_probe<std::optional<AnchorResult>>(
      [a = settings.anchors, tx = std::make_shared<decltype(anchor_tx)>(std::move(anchor_tx))]() mutable {
        return probe_anchors(a, std::move(*tx));
      });
  auto pmtu = start_probe<std::optional<std::uint32_t>>(
      [rx = std::make_shared<decltype(anchor_rx)>(std::move(anchor_rx)), path = programs.folders]() {
        return path_mtu_thread(std::move(*rx), path);
      });
  auto facts = start_probe<LinkFacts>([] { return link_facts_probe(); });
  auto dns = start_probe<DnsResult>([h = settings.probe_host] { return dns_timing_probe(h); });
  auto web = start_probe<WebTimings>(
      [h = settings.probe_host, ca = settings.ca_file, asked] { return web_timing_probe(h, ca, asked); });

  InterfaceKeys k = interface_keys();

  // The probes keep nothing of the run alive but their own results, so the
  // command joins by waiting for every future before it reads any.
  anchors.wait(), dns.wait(), web.wait(), facts.wait(), pmtu.wait();
  auto a = anchors.get();
  auto d = dns.get();
  auto w = web.get();
  auto f = facts.get();
  auto m = pmtu.get();

  Json r = Json::object();
  r["online"] = a.has_value();
  r["latencyMs"] = a ? number_or_null(a->latency_ms) : Json(nullptr);
  r["publicAnchor"] = a ? Json(a->address) : Json(nullptr);
  r["publicAnchorFamily"] = a ? Json(a->family) : Json(nullptr);
  r["dnsOk"] = d.ok;
  r["dnsMs"] = d.ok ? number_or_null(d.ms) : Json(nullptr);
  r["interface"] = k.interface;
  r["localIp"] = k.local_ip;
  r["mac"] = k.mac;
  r["gateway"] = k.gateway;
  r["gatewayMac"] = k.gateway_mac;
  r["gatewayLatencyMs"] = k.gateway_latency;
  r["wifiSsid"] = opt(f.wifi.ssid);
  r["wifiRssi"] = opt(f.wifi.rssi);
  r["wifiNoise"] = opt(f.wifi.noise);
  r["wifiChannel"] = opt(f.wifi.channel);
  r["wifiPhy"] = opt(f.wifi.phy);
  r["wifiRate"] = number_or_null(f.wifi.rate);
  r["wifiSignalPct"] = opt(f.wifi.signal_pct);
  r["wifiRssiEstimated"] = f.wifi.rssi_estimated;
  r["linkSpeed"] = opt(f.speed);
  r["linkDuplex"] = opt(f.duplex);
  r["linkStatus"] = opt(f.status);
  r["inputErrors"] = opt(f.input_errors);
  r["outputErrors"] = opt(f.output_errors);
  r["collisions"] = opt(f.collisions);
  r["pmtu"] = opt(m);
  r["httpDnsMs"] = number_or_null(w.dns_ms);
  r["httpConnectMs"] = number_or_null(w.connect_ms);
  r["httpTlsMs"] = number_or_null(w.tls_ms);
  r["httpTtfbMs"] = number_or_null(w.ttfb_ms);
  return r;
}

}  // namespace vx::health

namespace vx {
void register_health_commands(Catalogue& c) {
  c.state<health::HealthState>();
  c.task("health_check", [](Invocation& inv) {
    return value_or_throw(health::health_check_run(inv.state<health::HealthState>(),
                                                   inv.setting<health::Settings>(),
                                                   inv.setting<ProgramPath>(), inv.asked()));
  });
  c.setting<health::Settings>([] {
    health::Settings s;
    // Never fall back to the public table once a list is given.
    if (auto list = test_setting(TestSetting::HealthAnchors)) s.anchors = health::anchors_from_list(*list);
    take_test_setting(TestSetting::HealthProbeHost, s.probe_host);
    take_test_setting(TestSetting::HealthCaFile, s.ca_file);
    return s;
  });
}
}  // namespace vx
