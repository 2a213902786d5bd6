#include <cstddef>
#include <cstdint>
#include <string>

#include "update/minisign.hpp"

// A signature or key file, read as each: the readers share the line and
// Base64 handling.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto sig = vx::update::parse_signature(text);
  auto key = vx::update::parse_public_key(text);
  (void)vx::update::parse_embedded_public_key(text);
  if (sig && key) (void)vx::update::verify_bytes(*key, *sig, text);
  return 0;
}
