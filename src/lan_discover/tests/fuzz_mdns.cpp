/*
 * Feeds arbitrary bytes to the mDNS parser, with shares of 64 rows and 64 KiB, and dumps each kept
 * row as JSON.
 */
#include <cstddef>
#include <cstdint>

#include "lan_discover/records.hpp"
#include "lan_discover/records_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx::LanRowSet rows(64, 64 << 10);
  vx::parse_mdns_message({data, size}, rows);
  for (const auto& r : rows.rows()) (void)vx::lan_device_json(r).dump();
  return 0;
}
