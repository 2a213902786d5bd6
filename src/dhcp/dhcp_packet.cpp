/*
 * Builds the DHCPDISCOVER and reads replies back into offers. Both directions share one layout:
 * xid at byte 4, cookie at 236, options from 240. The reader checks the header, walks the options,
 * and judges the message type only after the walk, so options may come in any order.
 */
#include "dhcp/dhcp_packet.hpp"

#include <fmt/format.h>

#include "util/byte_reader.hpp"

namespace vx {

namespace {

std::string dotted(std::uint32_t a) {
  return fmt::format("{}.{}.{}.{}", a >> 24, a >> 16 & 0xFF, a >> 8 & 0xFF, a & 0xFF);
}

constexpr std::uint8_t kCookie[4] = {0x63, 0x82, 0x53, 0x63};

}  // namespace

std::vector<std::uint8_t> build_dhcp_discover(std::uint32_t xid, const MacAddress& mac) {
  // 240 bytes of header and cookie plus the 14 option bytes below; a longer option list needs a
  // larger buffer.
  std::vector<std::uint8_t> p(254, 0);
  p[0] = 1;
  p[1] = 1;
  p[2] = 6;
  p[4] = xid >> 24;
  p[5] = xid >> 16;
  p[6] = xid >> 8;
  p[7] = xid;
  // The broadcast flag: this host does not own the offered address, so the reply must not be sent
  // to it alone.
  p[10] = 0x80;
  std::copy(mac.begin(), mac.end(), p.begin() + 28);
  std::copy(kCookie, kCookie + 4, p.begin() + 236);
  // Message type DISCOVER; a request for options 1, 3, 6 and 51; maximum message size 0x05DC,
  // which is 1500; end.
  const std::uint8_t options[] = {53, 1, 1, 55, 4, 1, 3, 6, 51, 57, 2, 0x05, 0xDC, 255};
  std::copy(options, options + sizeof options, p.begin() + 240);
  return p;
}

std::optional<DhcpOffer> parse_dhcp_offer(std::span<const std::uint8_t> d, std::uint32_t xid,
                                          const std::string& sender) {
  ByteReader r(d);
  std::uint8_t op = 0;
  std::uint32_t got_xid = 0, yiaddr = 0;
  std::uint8_t cookie[4] = {};
  // op, htype, hlen, hops, xid, secs, flags, ciaddr, yiaddr, then siaddr to
  // the end of the file field, then the magic cookie.
  if (!r.u8(op) || !r.skip(3) || !r.u32(got_xid) || got_xid != xid) return std::nullopt;
  // The 8 skipped bytes lead from 8 to yiaddr at 16, the 216 from 20 to the cookie at 236.
  if (!r.skip(8) || !r.u32(yiaddr) || !r.skip(216) || !r.bytes(cookie, 4) || op != 2 ||
      !std::equal(kCookie, kCookie + 4, cookie))
    return std::nullopt;
  DhcpOffer o;
  std::optional<std::uint8_t> type;
  std::optional<std::string> server_id;
  std::uint8_t code = 0, len = 0;
  ByteView v;
  while (r.u8(code)) {
    // Padding is a lone byte with no length after it.
    if (code == 0) continue;
    // An option that runs past the end stops the walk, but what was read before it still counts.
    if (code == 255 || !r.u8(len) || !r.view(len, v)) break;
    ByteReader field(v);
    std::uint32_t addr = 0;
    switch (code) {
      case 1:
        if (len == 4 && field.u32(addr)) o.subnet = dotted(addr);
        break;
      case 3:
        if (field.u32(addr)) o.router = dotted(addr);
        break;
      case 6:
        while (field.u32(addr)) o.dns.push_back(dotted(addr));
        break;
      case 51:
        if (len == 4 && field.u32(addr)) o.lease_secs = addr;
        break;
      case 53:
        if (len == 1) type = v[0];
        break;
      case 54:
        if (len == 4 && field.u32(addr)) server_id = dotted(addr);
        break;
      default:
        break;
    }
  }
  // An empty optional also differs from 2, so a reply without a message type is refused.
  if (type != 2) return std::nullopt;
  o.server_ip = server_id ? *server_id : sender;
  if (yiaddr != 0) o.offered_ip = dotted(yiaddr);
  return o;
}

}  // namespace vx
