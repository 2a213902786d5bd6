// Feeds the control messages of an error-queue read to their decoder.
#include <cstddef>
#include <cstdint>

#include "mtr/probe_socket.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)vx::decode_error_queue_control(data, size);
  return 0;
}
