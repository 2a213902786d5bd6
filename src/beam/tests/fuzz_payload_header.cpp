#include <cstddef>
#include <cstdint>
#include <string_view>

#include "beam/beam_wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  auto h = vx::parse_payload_header(line);
  // What is read back must be what a sender of that length writes.
  if (h && h->sha256.size() != 64) __builtin_trap();
  return 0;
}
