#include "scan/ports.hpp"

#include <fmt/format.h>

#include <set>

#include "util/text.hpp"

namespace vx {

std::optional<std::uint32_t> parse_u32_decimal(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

namespace {

bool in_port_range(std::uint32_t v) { return v >= 1 && v <= 65535; }

}  // namespace

Result<std::vector<std::uint16_t>> parse_ports_spec(std::string_view spec) {
  std::set<std::uint16_t> ports;
  std::size_t start = 0;
  while (start <= spec.size()) {
    std::size_t comma = spec.find(',', start);
    if (comma == std::string_view::npos) comma = spec.size();
    std::string piece = trim(spec.substr(start, comma - start));
    start = comma + 1;
    if (piece.empty()) continue;
    if (auto dash = piece.find('-'); dash != std::string::npos) {
      auto lo = parse_u32_decimal(trim(std::string_view(piece).substr(0, dash)));
      auto hi = parse_u32_decimal(trim(std::string_view(piece).substr(dash + 1)));
      if (!lo || !hi) return Error{fmt::format("Invalid port range: {}", quoted_prefix(piece))};
      if (!in_port_range(*lo) || !in_port_range(*hi))
        return Error{fmt::format("Ports must be 1–65535: {}", quoted_prefix(piece))};
      if (*lo > *hi) return Error{fmt::format("Range start > end: {}", quoted_prefix(piece))};
      for (std::uint32_t p = *lo; p <= *hi; ++p) ports.insert(static_cast<std::uint16_t>(p));
    } else {
      auto v = parse_u32_decimal(piece);
      if (!v) return Error{fmt::format("Invalid port: {}", quoted_prefix(piece))};
      if (!in_port_range(*v)) return Error{fmt::format("Ports must be 1–65535: {}", quoted_prefix(piece))};
      ports.insert(static_cast<std::uint16_t>(*v));
    }
  }
  if (ports.empty()) return Error{"No valid ports specified"};
  if (ports.size() > kMaxScanPorts)
    return Error{fmt::format("Too many ports ({}). Limit a scan to {} ports.", ports.size(), kMaxScanPorts)};
  return std::vector<std::uint16_t>(ports.begin(), ports.end());
}

const char* service_name(std::uint16_t port) {
  switch (port) {
    case 20:
      return "ftp-data";
    case 21:
      return "ftp";
    case 22:
      return "ssh";
    case 23:
      return "telnet";
    case 25:
      return "smtp";
    case 53:
      return "dns";
    case 67:
    case 68:
      return "dhcp";
    case 69:
      return "tftp";
    case 80:
      return "http";
    case 110:
      return "pop3";
    case 123:
      return "ntp";
    case 135:
      return "msrpc";
    case 137:
      return "netbios-ns";
    case 139:
      return "netbios-ssn";
    case 143:
      return "imap";
    case 161:
      return "snmp";
    case 162:
      return "snmp-trap";
    case 179:
      return "bgp";
    case 389:
      return "ldap";
    case 443:
      return "https";
    case 445:
      return "smb";
    case 465:
      return "smtps";
    case 514:
      return "syslog";
    case 515:
      return "lpd";
    case 587:
      return "submission";
    case 636:
      return "ldaps";
    case 993:
      return "imaps";
    case 995:
      return "pop3s";
    case 1433:
      return "mssql";
    case 1521:
      return "oracle";
    case 1723:
      return "pptp";
    case 2049:
      return "nfs";
    case 3128:
      return "http-proxy";
    case 3306:
      return "mysql";
    case 3389:
      return "rdp";
    case 5060:
      return "sip";
    case 5432:
      return "postgres";
    case 5900:
      return "vnc";
    case 5985:
      return "winrm";
    case 6379:
      return "redis";
    case 8080:
      return "http-alt";
    case 8443:
      return "https-alt";
    case 9100:
      return "jetdirect";
    case 27017:
      return "mongodb";
    default:
      return nullptr;
  }
}

}  // namespace vx
