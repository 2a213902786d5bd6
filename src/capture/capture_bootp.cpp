#include "capture/capture_bootp.hpp"

#include <netinet/in.h>

#include <cstring>

#include "util/byte_reader.hpp"

namespace vx::capture {

bool bootp_reply(const std::uint8_t* p, std::size_t n, const std::uint8_t* xid, std::string& out) {
  ByteReader ip(p, n);
  std::uint8_t ver_ihl = 0, tos = 0, ttl = 0, proto = 0;
  std::uint16_t total = 0, ident = 0, frag = 0, ip_sum = 0;
  ByteView source;
  if (!ip.u8(ver_ihl) || !ip.u8(tos) || !ip.u16(total) || !ip.u16(ident) || !ip.u16(frag) || !ip.u8(ttl) ||
      !ip.u8(proto) || !ip.u16(ip_sum) || !ip.view(4, source))
    return false;
  std::size_t ihl = std::size_t(ver_ihl & 0x0F) * 4;
  if ((ver_ihl >> 4) != 4 || ihl < 20 || total < ihl + 8 || total > n || proto != IPPROTO_UDP) return false;
  ByteReader udp(p + ihl, total - ihl);
  std::uint16_t sport = 0, dport = 0, udp_len = 0, udp_sum = 0;
  ByteView bootp;
  if (!udp.u16(sport) || !udp.u16(dport) || !udp.u16(udp_len) || !udp.u16(udp_sum) || dport != 68 ||
      udp_len < 8 || !udp.view(udp_len - 8, bootp))
    return false;
  ByteReader reply(bootp);
  std::uint8_t op = 0;
  std::uint8_t got_xid[4] = {};
  if (!reply.u8(op) || !reply.skip(3) || !reply.bytes(got_xid, 4) || op != 2 ||
      std::memcmp(got_xid, xid, 4) != 0)
    return false;
  out.assign(reinterpret_cast<const char*>(source.data()), source.size());
  out.append(reinterpret_cast<const char*>(bootp.data()), bootp.size());
  return true;
}

}  // namespace vx::capture
