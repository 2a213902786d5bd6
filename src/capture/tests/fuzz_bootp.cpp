/*
 * Feeds arbitrary bytes to the BOOTP reply parser and traps if an accepted reply leaves under four
 * output bytes.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/capture_bootp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The xid the seeds' replies carry.
  static const std::uint8_t xid[4] = {0x12, 0x34, 0x56, 0x78};
  std::string out;
  if (vx::capture::bootp_reply(data, size, xid, out) && out.size() < 4) __builtin_trap();
  return 0;
}
