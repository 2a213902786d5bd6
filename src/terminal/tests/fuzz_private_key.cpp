// Feeds a private key's text to its decoder (no passphrase: the library's
// key derivation would spend whatever rounds the bytes ask for).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "terminal/ssh_client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto key = vx::decode_private_key(std::string(reinterpret_cast<const char*>(data), size), std::nullopt);
  if (key) ssh_key_free(*key);
  return 0;
}
