/*
 * Feeds arbitrary bytes to the SSDP parser with a fixed sender address.
 */
#include <cstddef>
#include <cstdint>

#include "lan_discover/records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto row = vx::parse_ssdp_message({data, size}, "10.0.0.1")) (void)row->to_json().dump();
  return 0;
}
