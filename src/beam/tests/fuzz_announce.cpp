#include <cstddef>
#include <cstdint>

#include "beam/beam_wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto a = vx::parse_announcement({data, size})) {
    // What we would announce for it must read back as the same share.
    auto again = vx::build_announcement(a->name, a->port);
    auto b = vx::parse_announcement({reinterpret_cast<const std::uint8_t*>(again.data()), again.size()});
    if (!b || b->name != a->name || b->port != a->port) __builtin_trap();
  }
  (void)vx::utf8_error({reinterpret_cast<const char*>(data), size});
  return 0;
}
