#include <cstddef>
#include <cstdint>

#include "discovery/neighbor.hpp"
#include "discovery/neighbor_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Any bytes after an LLDP header: the decoder must stay inside them.
  std::vector<std::uint8_t> f(14, 0);
  f[12] = 0x88;
  f[13] = 0xCC;
  f.insert(f.end(), data, data + size);
  if (auto n = vx::decode_frame(vx::ByteView(f.data(), f.size()))) (void)vx::dump_json(vx::neighbor_json(*n));
  // And the raw bytes straight into the decoder, whatever their length.
  if (auto n = vx::decode_lldp(vx::ByteView(data, size))) (void)vx::dump_json(vx::neighbor_json(*n));
  return 0;
}
