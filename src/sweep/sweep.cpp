#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>

#include <algorithm>
#include <future>

#include "core/catalogue.hpp"
#include "core/runtime.hpp"
#include "platform/linux_link.hpp"
#include "sweep/sweep_parts.hpp"
#include "util/command_error.hpp"
#include "util/json.hpp"

namespace vx {

namespace {

constexpr std::size_t kSweepPermits = 128;
constexpr auto kConnectLimit = std::chrono::milliseconds(600);
constexpr auto kPtrLimit = std::chrono::milliseconds(800);
// Reverse queries in flight at once, so that a /22 does not send a thousand
// datagrams to the resolver in one go.
constexpr std::size_t kPtrInFlight = 64;

SockAddr v4_addr(std::uint32_t ip, std::uint16_t port) {
  SockAddr a;
  auto* s = reinterpret_cast<sockaddr_in*>(&a.ss);
  s->sin_family = AF_INET;
  s->sin_port = htons(port);
  s->sin_addr.s_addr = htonl(ip);
  a.len = sizeof(sockaddr_in);
  return a;
}

Json subnet_sweep(Invocation& inv) {
  auto cidr = command_arg_string(inv, "cidr", Nul::Refused);
  auto ports = read_ports_arg(inv, "ports");
  auto hosts = value_or_throw(sweep_hosts(cidr));
  // Port 0 is no port a host listens on: refused as the page refuses it.
  if (std::find(ports.begin(), ports.end(), 0) != ports.end()) throw CommandError("Ports must be 1–65535: 0");
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  if (ports.empty()) ports = {22, 80, 443, 445, 3389};
  value_or_throw(check_sweep_size(hosts.size(), ports.size()));

  std::vector<std::optional<std::string>> names(hosts.size());
  std::future<void> ptr;
  if (auto servers = system_name_servers())
    ptr = spawn_long_future(
        [&, servers = *servers] { names = reverse_names(servers, hosts, kPtrInFlight, kPtrLimit); });

  std::vector<std::vector<SockAddr>> chains;
  chains.reserve(hosts.size());
  for (auto ip : hosts) {
    std::vector<SockAddr> chain;
    for (auto p : ports) chain.push_back(v4_addr(ip, p));
    chains.push_back(std::move(chain));
  }
  ConnectRun run = run_connect_chains(chains, kSweepPermits, kConnectLimit, inv.cancel_fd());
  if (ptr.valid()) ptr.wait();
  if (run.stopped) throw CommandError(kCallGivenUp);
  if (run.error) throw CommandError(fmt::format("Sweep stopped: {}", *run.error));

  // Read after the probes, so the hosts they resolved are in it.
  auto table = platform::ipv4_neighbour_table();

  Json out = Json::array();
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    Json open = Json::array();
    for (std::size_t j = 0; j < ports.size(); ++j)
      if (run.reach[i][j] == Reach::Open) open.push_back(ports[j]);
    auto mac = table.find(hosts[i]);
    // A reverse name alone says nothing about the host being up.
    if (open.empty() && mac == table.end()) continue;
    Json row;
    row["ip"] = ipv4_text(hosts[i]);
    row["hostname"] = names[i] ? Json(*names[i]) : Json(nullptr);
    row["mac"] = mac != table.end() ? Json(mac->second) : Json(nullptr);
    row["openPorts"] = std::move(open);
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace

void register_sweep_commands(Catalogue& c) {
  c.task("subnet_sweep", subnet_sweep).args({arg::text("cidr"), arg::u16_list("ports")});
}

}  // namespace vx
