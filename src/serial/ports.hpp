#pragma once
// The serial devices of this machine, read from sysfs.
#include <cstdint>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace vx {

struct SerialPortInfo {
  std::string path;
  std::string kind;  // "usb", "pci", "bluetooth", "unknown"
  std::string manufacturer, product;
  std::uint16_t vendor_id = 0, product_id = 0;
};

// Ports under `sys_root`/class/tty that belong to a device, as /dev paths
// under `dev_root`, or why the tree could not be read.
Result<std::vector<SerialPortInfo>> enumerate_serial_ports(const std::string& sys_root,
                                                           const std::string& dev_root);

}  // namespace vx
