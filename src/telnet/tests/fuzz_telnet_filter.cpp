#include <cstdint>
#include <cstdlib>
#include <string>

#include "telnet/telnet_filter.hpp"

// Feeds the input in two reads split at its first byte's value; the pending
// buffer must stay bounded and never lose ordinary bytes to a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t split = size ? data[0] % (size + 1) : 0;
  std::string pending = input.substr(0, split);
  vx::telnet_filter(pending);
  pending += input.substr(split);
  vx::telnet_filter(pending);
  if (pending.size() > vx::kMaxSubnegotiation + 2 + size) std::abort();
  return 0;
}
