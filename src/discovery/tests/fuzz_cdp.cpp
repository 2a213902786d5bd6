/*
 * Feeds each fuzz input to the CDP decoder twice, behind a fixed frame header and bare, and dumps
 * any neighbour found as JSON.
 */
#include <cstddef>
#include <cstdint>

#include "discovery/neighbor.hpp"
#include "discovery/neighbor_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // These 22 bytes end with SNAP protocol 0x2000, so the input starts at the CDP header.
  std::vector<std::uint8_t> f = {0x01, 0x00, 0x0c, 0xcc, 0xcc, 0xcc, 2,    0,    0,    0,    0,
                                 1,    0,    0,    0xAA, 0xAA, 0x03, 0x00, 0x00, 0x0C, 0x20, 0x00};
  f.insert(f.end(), data, data + size);
  if (auto n = vx::decode_frame(vx::ByteView(f.data(), f.size()))) (void)vx::dump_json(vx::neighbor_json(*n));
  // And the raw bytes straight into the decoder, whatever their length.
  if (auto n = vx::decode_cdp(vx::ByteView(data, size))) (void)vx::dump_json(vx::neighbor_json(*n));
  return 0;
}
