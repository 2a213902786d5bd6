// The readers of the system's name files, each given the same bytes: what
// they keep stays within the C library's bounds, whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <arpa/inet.h>

#include "core/system_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::unordered_map<std::string, std::vector<std::string>> hosts;
  vx::parse_hosts_text(text, hosts);
  for (const auto& [name, addresses] : hosts) {
    if (name.empty() || addresses.empty()) std::abort();
    for (char c : name)
      if (c >= 'A' && c <= 'Z') std::abort();
  }

  vx::SystemFiles files;
  vx::parse_resolv_text(text, files);
  if (files.servers.size() > 3) std::abort();
  for (const auto& s : files.servers) {
    unsigned char bytes[16];
    if (::inet_pton(AF_INET, s.c_str(), bytes) != 1 && ::inet_pton(AF_INET6, s.c_str(), bytes) != 1)
      std::abort();
  }
  const auto& o = files.options;
  if (o.ndots < 0 || o.ndots > 15 || o.timeout < 0 || o.timeout > 30 || o.attempts < 1 || o.attempts > 5)
    std::abort();

  (void)vx::hosts_file_first(text);
  return 0;
}
