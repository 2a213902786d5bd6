#include <cstddef>
#include <cstdint>

#include "sweep/sweep_parts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The question the seeds answer: 10.0.0.1, under the input's own id.
  std::uint16_t id = size >= 2 ? static_cast<std::uint16_t>(data[0] << 8 | data[1]) : 0;
  (void)vx::read_ptr_reply({data, size}, id, 0x0A000001);
  return 0;
}
