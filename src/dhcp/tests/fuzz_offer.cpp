/*
 * Feeds arbitrary bytes to the DHCP offer parser, taking the expected transaction id from the
 * input itself so the two agree, and serialises any offer.
 */
#include <cstddef>
#include <cstdint>

#include "dhcp/dhcp_packet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t xid = size >= 8 ? (std::uint32_t(data[4]) << 24 | std::uint32_t(data[5]) << 16 |
                                   std::uint32_t(data[6]) << 8 | data[7])
                                : 0;
  auto o = vx::parse_dhcp_offer({data, size}, xid, "10.0.0.1");
  if (o) (void)o->to_json().dump();
  return 0;
}
