#pragma once
// Rows of the discovery and the parsers of the datagrams that make them.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace vx {

struct LanDevice {
  std::string source, name;
  std::optional<std::string> address, details;
  auto key() const { return std::tie(source, name, address, details); }
  bool operator<(const LanDevice& o) const { return key() < o.key(); }
  bool operator==(const LanDevice& o) const { return key() == o.key(); }
};

struct DecodedName {
  std::string name;
  std::size_t end;  // offset just after the name in the record
};

// A DNS name at `offset` of `msg`, following compression pointers; at most
// 128 steps (labels, pointers and the final zero), so loops end.
std::optional<DecodedName> decode_dns_name(std::span<const std::uint8_t> msg, std::size_t offset);

// One PTR query datagram for `service` (QU bit clear).
std::vector<std::uint8_t> build_mdns_query(const std::string& service);
// The rows of one mDNS message (A, PTR and SRV records).
void parse_mdns_message(std::span<const std::uint8_t> msg, std::set<LanDevice>& rows);

extern const char* const kSsdpSearch;
// The row of one SSDP answer or NOTIFY from `sender` (dotted IPv4), if any.
std::optional<LanDevice> parse_ssdp_message(std::span<const std::uint8_t> msg, const std::string& sender);

}  // namespace vx
