#include "dhcp/dhcp_packet.hpp"

#include <fmt/format.h>

namespace vx {

namespace {

std::string dotted(const std::uint8_t* p) { return fmt::format("{}.{}.{}.{}", p[0], p[1], p[2], p[3]); }

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

constexpr std::uint8_t kCookie[4] = {0x63, 0x82, 0x53, 0x63};

}  // namespace

std::vector<std::uint8_t> build_dhcp_discover(std::uint32_t xid, const MacAddress& mac) {
  std::vector<std::uint8_t> p(254, 0);
  p[0] = 1;
  p[1] = 1;
  p[2] = 6;
  p[4] = xid >> 24;
  p[5] = xid >> 16;
  p[6] = xid >> 8;
  p[7] = xid;
  p[10] = 0x80;
  std::copy(mac.begin(), mac.end(), p.begin() + 28);
  std::copy(kCookie, kCookie + 4, p.begin() + 236);
  const std::uint8_t options[] = {53, 1, 1, 55, 4, 1, 3, 6, 51, 57, 2, 0x05, 0xDC, 255};
  std::copy(options, options + sizeof options, p.begin() + 240);
  return p;
}

std::optional<DhcpOffer> parse_dhcp_offer(std::span<const std::uint8_t> d, std::uint32_t xid,
                                          const std::string& sender) {
  if (d.size() < 8 || be32(d.data() + 4) != xid) return std::nullopt;
  if (d.size() < 240 || d[0] != 2 || !std::equal(kCookie, kCookie + 4, d.data() + 236)) return std::nullopt;
  DhcpOffer o;
  std::optional<std::uint8_t> type;
  std::optional<std::string> server_id;
  std::size_t i = 240;
  while (i < d.size()) {
    std::uint8_t code = d[i];
    if (code == 0) {
      ++i;
      continue;
    }
    if (code == 255 || i + 1 >= d.size()) break;
    std::size_t len = d[i + 1];
    if (i + 2 + len > d.size()) break;
    const std::uint8_t* v = d.data() + i + 2;
    switch (code) {
      case 1:
        if (len == 4) o.subnet = dotted(v);
        break;
      case 3:
        if (len >= 4) o.router = dotted(v);
        break;
      case 6:
        for (std::size_t k = 0; k + 4 <= len; k += 4) o.dns.push_back(dotted(v + k));
        break;
      case 51:
        if (len == 4) o.lease_secs = be32(v);
        break;
      case 53:
        if (len == 1) type = v[0];
        break;
      case 54:
        if (len == 4) server_id = dotted(v);
        break;
      default:
        break;
    }
    i += 2 + len;
  }
  if (type != 2) return std::nullopt;
  o.server_ip = server_id ? *server_id : sender;
  if (be32(d.data() + 16) != 0) o.offered_ip = dotted(d.data() + 16);
  return o;
}

Json DhcpOffer::to_json() const {
  auto opt = [](const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); };
  Json j;
  j["serverIp"] = server_ip;
  j["offeredIp"] = opt(offered_ip);
  j["subnet"] = opt(subnet);
  j["router"] = opt(router);
  j["dns"] = dns;
  j["leaseSecs"] = lease_secs ? Json(*lease_secs) : Json(nullptr);
  return j;
}

}  // namespace vx
