#include "serial/ports.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "serial/ports_json.hpp"
#include "terminal/session.hpp"
#include "util/command_error.hpp"
#include "util/text.hpp"

namespace vx {

namespace fs = std::filesystem;

namespace {

std::string read_attr(const fs::path& p) {
  std::ifstream f(p);
  std::string s;
  std::getline(f, s);
  return trim(s);
}

// A USB id attribute ("0403"); 0 when it is missing or not a number.
std::uint16_t read_hex(const fs::path& p) {
  std::string text = read_attr(p);
  std::string_view digits = text;
  if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
  unsigned long value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (ec != std::errc()) return 0;
  return static_cast<std::uint16_t>(value);
}

SerialPortInfo describe(const std::string& name, const fs::path& device, const std::string& dev_root) {
  SerialPortInfo info;
  info.path = dev_root + "/" + name;
  info.kind = "unknown";
  for (fs::path p = device; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    if (fs::exists(p / "idVendor")) {  // the USB device above the port
      info.kind = "usb";
      info.vendor_id = read_hex(p / "idVendor");
      info.product_id = read_hex(p / "idProduct");
      info.manufacturer = read_attr(p / "manufacturer");
      info.product = read_attr(p / "product");
      return info;
    }
  }
  if (name.rfind("rfcomm", 0) == 0 || device.string().find("/bluetooth/") != std::string::npos) {
    info.kind = "bluetooth";
    return info;
  }
  for (const auto& part : device)
    if (part.string().rfind("pci", 0) == 0) info.kind = "pci";
  return info;
}

}  // namespace

Result<std::vector<SerialPortInfo>> enumerate_serial_ports(const std::string& sys_root,
                                                           const std::string& dev_root) {
  auto failed = [](const std::error_code& ec) {
    return Error{fmt::format("Could not enumerate serial ports: {}", ec.message()), ec.value()};
  };
  std::vector<SerialPortInfo> out;
  std::error_code ec;
  fs::directory_iterator it(fs::path(sys_root) / "class" / "tty", ec), end;
  if (ec) return failed(ec);
  for (; it != end; it.increment(ec)) {
    if (ec) return failed(ec);
    fs::path entry = it->path();
    std::error_code e2;
    if (!fs::exists(entry / "device", e2)) continue;  // virtual terminals and ptys
    // Legacy UART slots with no hardware behind them report type 0.
    if (fs::exists(entry / "type", e2) && read_attr(entry / "type") == "0") continue;
    fs::path device = fs::canonical(entry / "device", e2);
    if (e2) continue;
    out.push_back(describe(entry.filename().string(), device, dev_root));
  }
  return out;
}

namespace {

Json list_serial_ports(Invocation&) {
  return serial_port_entries(value_or_throw(enumerate_serial_ports("/sys", "/dev")));
}

}  // namespace

void register_serial_session_commands(Catalogue& c);

void register_serial_commands(Catalogue& c) {
  c.state<TerminalState>();  // serial panes are terminal panes
  c.task("list_serial_ports", list_serial_ports);
  register_serial_session_commands(c);
}

}  // namespace vx
