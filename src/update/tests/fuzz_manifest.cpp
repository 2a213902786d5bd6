/*
 * Feeds arbitrary bytes to the manifest reader, with a release-specific platform key before the
 * general one.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "update/updater.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  (void)vx::update::parse_manifest(body, {"linux-x86_64-debian12", "linux-x86_64"});
  return 0;
}
