// Feeds the ping program's output, as a line and as a whole reply, to its parsers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ping/ping.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)vx::parse_ping_time(text);
  (void)vx::parse_unanswered(text);
  return 0;
}
