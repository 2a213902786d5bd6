// Feeds the bytes in pieces, as reads would deliver them, and checks that
// what stays pending is always a bounded, unfinished command.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "terminal/telnet_filter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string pending;
  vx::TelnetOptions options;
  std::size_t i = 0;
  while (i < size) {
    std::size_t piece = 1 + data[i] % 64;
    std::size_t take = piece < size - i ? piece : size - i;
    pending.append(reinterpret_cast<const char*>(data + i), take);
    i += take;
    vx::telnet_filter(pending, options);
    if (pending.size() > vx::kMaxSubnegotiation + 2) std::abort();
    if (!pending.empty() && static_cast<unsigned char>(pending[0]) != vx::kIac) std::abort();
  }
  return 0;
}
