#include "scan/scan.hpp"

#include <fmt/format.h>
#include <netdb.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/lookup_prelude.hpp"
#include "scan/ports.hpp"
#include "util/command_error.hpp"
#include "util/host_field.hpp"
#include "util/tcp.hpp"
#include "util/text.hpp"

namespace vx {

namespace {

constexpr std::size_t kScanPermits = 100;
// As long as the longest connect time-out a scan may ask for.
constexpr std::chrono::seconds kScanLookupLimit{10};

// A socket address literal in "{}:0": "a.b.c.d:0" or "[v6]:0".
std::optional<SockAddr> socket_literal(const std::string& target) {
  if (target.size() > 2 && target.front() == '[' && target.back() == ']') {
    auto inner = target.substr(1, target.size() - 2);
    if (inner.find(':') != std::string::npos) return parse_ip_literal(inner, 0);
    return std::nullopt;
  }
  if (target.find(':') == std::string::npos) {
    auto a = parse_ip_literal(target, 0);
    if (a && a->ss.ss_family == AF_INET) return a;
  }
  return std::nullopt;
}

const char* reach_name(Reach reach) {
  switch (reach) {
    case Reach::Open:
      return "open";
    case Reach::Closed:
      return "closed";
    case Reach::Filtered:
      break;
  }
  return "filtered";
}

}  // namespace

Result<SockAddr> resolve_scan_target(const std::string& target, std::chrono::steady_clock::time_point asked,
                                     PendingLookup* started) {
  if (auto lit = socket_literal(target)) return *lit;
  PendingLookup pending = started ? std::move(*started) : start_lookup_tcp("scan", target, "0");
  auto found = lookup_tcp(pending, target, Deadline(kScanLookupLimit, asked));
  if (!found && found.error().code == kLookupTimedOut) return found.error();
  if (!found)
    return Error{fmt::format("Could not resolve '{}': {}", quoted_prefix(target), found.error().text),
                 found.error().code};
  const addrinfo* res = found->get();
  SockAddr a;
  std::memcpy(&a.ss, res->ai_addr, res->ai_addrlen);
  a.len = res->ai_addrlen;
  return a;
}

namespace {

Json parse_ports_spec_cmd(Invocation& inv) {
  auto spec = command_arg_string(inv, "spec");
  Json out = Json::array();
  for (auto p : value_or_throw(parse_ports_spec(spec))) out.push_back(p);
  return out;
}

// The target's lookup starts at dispatch and the scan takes a thread only
// once it is over, so scans of names the resolver is stuck on never hold up
// one the hosts file answers.
Prepared port_scan_prelude(Invocation& inv) {
  std::string target = trim(command_arg_string(inv, "target", Nul::Refused));
  if (target.empty() || socket_literal(target) || !host_field(target, {.zone = true})) return nullptr;
  return tcp_lookup_prelude("scan", std::move(target), "0", inv.asked() + kScanLookupLimit);
}

Json port_scan(Invocation& inv) {
  std::string target = trim(command_arg_string(inv, "target", Nul::Refused));
  auto ports = read_ports_arg(inv, "ports");
  auto timeout_ms = read_u64_arg(inv, "timeoutMs");
  if (target.empty()) throw CommandError("Enter a target host or IP");
  if (!socket_literal(target)) value_or_throw(host_field(target, {.zone = true}));
  if (ports.empty()) throw CommandError("No ports to scan");
  if (std::find(ports.begin(), ports.end(), 0) != ports.end()) throw CommandError("Ports must be 1–65535: 0");
  if (ports.size() > kMaxScanPorts)
    throw CommandError(
        fmt::format("Too many ports ({}). Limit a scan to {} ports.", ports.size(), kMaxScanPorts));
  auto started = inv.prepared<PreparedLookup>();
  SockAddr base =
      value_or_throw(resolve_scan_target(target, inv.asked(), started ? &started->lookup() : nullptr));
  auto timeout = std::chrono::milliseconds(std::clamp<std::uint64_t>(timeout_ms, 50, 10000));

  std::vector<std::vector<SockAddr>> chains;
  chains.reserve(ports.size());
  for (auto p : ports) chains.push_back({base.with_port(p)});
  ConnectRun run = run_connect_chains(chains, kScanPermits, timeout, inv.cancel_fd());
  if (run.stopped) throw CommandError(kCallGivenUp);
  if (run.error) throw CommandError(fmt::format("Port scan stopped: {}", *run.error));

  std::vector<std::size_t> order(ports.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return ports[a] < ports[b]; });
  Json out = Json::array();
  for (auto i : order) {
    Json row;
    row["port"] = ports[i];
    Reach reach = run.reach[i][0];
    row["open"] = reach == Reach::Open;
    const char* name = service_name(ports[i]);
    row["service"] = name ? Json(name) : Json(nullptr);
    row["state"] = reach_name(reach);
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace

void register_scan_commands(Catalogue& c) {
  c.quick("parse_ports_spec", parse_ports_spec_cmd).args({arg::text("spec")});
  c.task("port_scan", port_scan_prelude, port_scan)
      .args({arg::text("target"), arg::u16_list("ports"), arg::u64("timeoutMs")});
}

}  // namespace vx
