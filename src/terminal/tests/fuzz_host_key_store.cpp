// Feeds the text of the trusted host keys' store to its parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/hostkeys.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vx::parse_host_key_pins(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
