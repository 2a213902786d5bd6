// Feeds received bytes to every reply decoder of the probing engine.
#include <cstddef>
#include <cstdint>

#include "mtr/icmp_decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vx::decode_icmp4(data, size, true);
  (void)vx::decode_icmp4(data, size, false);
  (void)vx::decode_icmp6(data, size);
  (void)vx::decode_tcp(data, size, true);
  (void)vx::decode_tcp(data, size, false);
  return 0;
}
