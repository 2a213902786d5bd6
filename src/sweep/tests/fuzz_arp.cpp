#include <cstddef>
#include <cstdint>

#include "sweep/sweep_parts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vx::parse_arp_output({reinterpret_cast<const char*>(data), size});
  return 0;
}
