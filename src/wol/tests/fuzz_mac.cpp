// Feeds typed text to the MAC address parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wol/wol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vx::parse_wol_mac(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
