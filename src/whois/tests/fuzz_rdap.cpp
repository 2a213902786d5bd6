#include <cstddef>
#include <cstdint>
#include <string>

#include "whois/whois.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Any reply body: shown sorted and indented, or as it came.
  (void)vx::rdap_text(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
