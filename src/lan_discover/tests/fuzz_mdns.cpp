#include <cstddef>
#include <cstdint>

#include "lan_discover/records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::set<vx::LanDevice> rows;
  vx::parse_mdns_message({data, size}, rows);
  for (const auto& r : rows) (void)r.to_json().dump();
  return 0;
}
