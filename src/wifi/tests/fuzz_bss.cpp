#include <cstddef>
#include <cstdint>

#include "wifi/network_json.hpp"
#include "wifi/wifi.hpp"

// Scan messages carry elements an access point wrote: anything may be in them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto b = vx::parse_scan_message(data, size))
    (void)vx::wifi_network_json(vx::network_from_bss(*b)).dump();
  return 0;
}
