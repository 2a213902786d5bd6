#pragma once
// The serial devices of this machine, from sysfs.
#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace vx {

enum class SerialKind { Usb, Pci, Bluetooth, Unknown };

struct SerialPortInfo {
  std::string path;
  SerialKind kind = SerialKind::Unknown;
  // USB only.
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::string manufacturer;
  std::string product;
};

// Walks <sys_tty> (normally /sys/class/tty) and names each device under
// <dev_dir>. Ports without hardware behind them are left out. Throws
// std::runtime_error with the reason when the tree cannot be read.
std::vector<SerialPortInfo> enumerate_serial_ports(const std::string& sys_tty = "/sys/class/tty",
                                                   const std::string& dev_dir = "/dev");

// The picker's text for a port: "<path> — <detail>" or the path alone.
std::string serial_port_label(const SerialPortInfo& p);
const char* serial_kind_name(SerialKind k);

// Entries {path, kind, label} sorted by the path's bytes (stable).
Json serial_port_entries(std::vector<SerialPortInfo> ports);

}  // namespace vx
