#include <cstddef>
#include <cstdint>

#include "dhcp/dhcp_offer_json.hpp"
#include "dhcp/dhcp_packet.hpp"
#include "util/byte_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Answer the input's own xid so the fuzzer gets past the first check.
  std::uint32_t xid = 0;
  vx::ByteReader r(data, size);
  if (!r.skip(4) || !r.u32(xid)) xid = 0;
  auto o = vx::parse_dhcp_offer({data, size}, xid, "10.0.0.1");
  if (o) (void)vx::dhcp_offer_json(*o).dump();
  return 0;
}
