#include <arpa/inet.h>
#include <fmt/format.h>

#include "scan/ports.hpp"
#include "sweep/sweep_parts.hpp"
#include "util/result.hpp"
#include "util/text.hpp"

namespace vx {

std::string ipv4_text(std::uint32_t ip) {
  return fmt::format("{}.{}.{}.{}", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
}

Result<std::vector<std::uint32_t>> sweep_hosts(std::string_view cidr_text) {
  std::string cidr = trim(cidr_text);
  auto slash = cidr.find('/');
  if (slash == std::string::npos) return Error{"CIDR must be in a.b.c.d/prefix form, e.g. 192.168.1.0/24"};
  std::string addr_text = trim(std::string_view(cidr).substr(0, slash));
  std::string prefix_text = trim(std::string_view(cidr).substr(slash + 1));
  in_addr addr{};
  if (inet_pton(AF_INET, addr_text.c_str(), &addr) != 1)
    return Error{fmt::format("Invalid IPv4 address: {}", addr_text)};
  auto prefix = parse_u32_decimal(prefix_text);
  if (!prefix) return Error{fmt::format("Invalid prefix: {}", prefix_text)};
  if (*prefix > 32) return Error{"Prefix must be between 0 and 32"};
  std::uint32_t p = *prefix;
  std::uint64_t count = p <= 30 ? (std::uint64_t(1) << (32 - p)) - 2 : p == 31 ? 2 : 1;
  if (count > kMaxSweepHosts)
    return Error{fmt::format("CIDR /{} expands to {} hosts (limit {}). Use a /{} or smaller block.", p, count,
                             kMaxSweepHosts, 22)};
  std::uint32_t mask = p == 0 ? 0 : ~std::uint32_t(0) << (32 - p);
  std::uint32_t first = (ntohl(addr.s_addr) & mask) + (p <= 30 ? 1 : 0);
  std::vector<std::uint32_t> hosts;
  for (std::uint64_t i = 0; i < count; ++i) hosts.push_back(first + static_cast<std::uint32_t>(i));
  return hosts;
}

Result<void> check_sweep_size(std::size_t hosts, std::size_t ports) {
  std::uint64_t probes = std::uint64_t(hosts) * ports;
  if (probes > kMaxSweepProbes)
    return Error{
        fmt::format("A sweep of {} hosts and {} ports is {} probes (limit {}). Use a smaller block or "
                    "fewer ports.",
                    hosts, ports, probes, kMaxSweepProbes)};
  return {};
}

}  // namespace vx
