#include <cstddef>
#include <cstdint>

#include "lan_discover/records.hpp"
#include "lan_discover/records_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto row = vx::parse_ssdp_message({data, size}, "10.0.0.1")) (void)vx::lan_device_json(*row).dump();
  return 0;
}
