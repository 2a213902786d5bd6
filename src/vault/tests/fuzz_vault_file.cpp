// Feeds a file offered for import to the vault's check of it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "vault/vault.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The process id in the name keeps fuzzers running side by side off each other's input.
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("vx-fuzz-vault-" + std::to_string(::getpid()) + ".db");
  {
    // The block closes the stream, so the bytes are flushed before the check opens the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)vx::check_vault_file(file);
  std::filesystem::remove(file);
  return 0;
}
