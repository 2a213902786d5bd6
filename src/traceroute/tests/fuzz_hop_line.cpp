#include <cstddef>
#include <cstdint>
#include <string>

#include "ping/ping.hpp"
#include "traceroute/hop_line.hpp"

// A line of the traceroute program's output, and of ping's.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  (void)vx::parse_hop_line(line);
  (void)vx::parse_ping_time(line);
  return 0;
}
