#include <cstddef>
#include <cstdint>

#include "snmp/client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Any datagram an agent (or anyone on the path) might answer with.
  auto rows = vx::decode_snmp_reply(std::span<const std::uint8_t>(data, size));
  if (auto* j = std::get_if<vx::Json>(&rows)) (void)vx::dump_json(*j);
  return 0;
}
