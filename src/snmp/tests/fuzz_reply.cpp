#include <cstddef>
#include <cstdint>

#include "snmp/client.hpp"
#include "snmp/value_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Any datagram an agent (or anyone on the path) might answer with.
  auto rows = vx::decode_snmp_reply(std::span<const std::uint8_t>(data, size));
  if (rows) (void)vx::dump_json(vx::snmp_reply_rows(*rows));
  return 0;
}
