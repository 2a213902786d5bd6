#include "serial/serial_list.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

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

std::string subsystem_of(const fs::path& dev) {
  std::error_code ec;
  auto link = fs::read_symlink(dev / "subsystem", ec);
  return ec ? std::string() : link.filename().string();
}

std::uint16_t hex16(const std::string& s) {
  try {
    return static_cast<std::uint16_t>(std::stoul(s, nullptr, 16));
  } catch (...) {
    return 0;
  }
}

// Classifies the device behind one tty by walking up its sysfs ancestors.
std::optional<SerialPortInfo> classify(const fs::path& tty_dir, const std::string& name, const std::string& dev_dir) {
  SerialPortInfo info;
  info.path = dev_dir + "/" + name;
  if (name.rfind("rfcomm", 0) == 0) {
    info.kind = SerialKind::Bluetooth;
    return info;
  }
  std::error_code ec;
  if (!fs::exists(tty_dir / "device", ec)) return std::nullopt;  // virtual console, pty, ...
  fs::path dev = fs::canonical(tty_dir / "device", ec);
  if (ec) return std::nullopt;
  std::string first = subsystem_of(dev);
  // Legacy 8250 ports that the kernel registers without a UART behind them.
  if ((first == "platform" || first == "pnp" || first == "serial-base") && fs::exists(tty_dir / "type", ec) &&
      read_attr(tty_dir / "type") == "0")
    return std::nullopt;
  for (fs::path p = dev; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    std::string sub = subsystem_of(p);
    if (sub == "usb" && fs::exists(p / "idVendor", ec)) {
      info.kind = SerialKind::Usb;
      info.vendor_id = hex16(read_attr(p / "idVendor"));
      info.product_id = hex16(read_attr(p / "idProduct"));
      info.manufacturer = read_attr(p / "manufacturer");
      info.product = read_attr(p / "product");
      return info;
    }
    if (sub == "bluetooth") {
      info.kind = SerialKind::Bluetooth;
      return info;
    }
    if (sub == "pci") {
      info.kind = SerialKind::Pci;
      return info;
    }
  }
  info.kind = SerialKind::Unknown;
  return info;
}

}  // namespace

std::vector<SerialPortInfo> enumerate_serial_ports(const std::string& sys_tty, const std::string& dev_dir) {
  std::error_code ec;
  fs::directory_iterator it(sys_tty, ec);
  if (ec) throw std::runtime_error(fmt::format("cannot read {}: {}", sys_tty, ec.message()));
  std::vector<SerialPortInfo> out;
  for (const auto& entry : it) {
    std::string name = entry.path().filename().string();
    if (auto info = classify(entry.path(), name, dev_dir)) out.push_back(std::move(*info));
  }
  return out;
}

const char* serial_kind_name(SerialKind k) {
  switch (k) {
    case SerialKind::Usb: return "usb";
    case SerialKind::Pci: return "pci";
    case SerialKind::Bluetooth: return "bluetooth";
    default: return "unknown";
  }
}

std::string serial_port_label(const SerialPortInfo& p) {
  switch (p.kind) {
    case SerialKind::Usb: {
      std::string m = trim(p.manufacturer), n = trim(p.product), detail;
      if (!m.empty() && !n.empty()) detail = m + " " + n;
      else if (!m.empty()) detail = m;
      else if (!n.empty()) detail = n;
      else detail = fmt::format("USB {:04x}:{:04x}", p.vendor_id, p.product_id);
      return fmt::format("{} \u2014 {}", p.path, detail);
    }
    case SerialKind::Pci: return fmt::format("{} \u2014 PCI", p.path);
    case SerialKind::Bluetooth: return fmt::format("{} \u2014 Bluetooth", p.path);
    default: return p.path;
  }
}

Json serial_port_entries(std::vector<SerialPortInfo> ports) {
  std::stable_sort(ports.begin(), ports.end(),
                   [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.path < b.path; });
  Json out = Json::array();
  for (const auto& p : ports)
    out.push_back(Json{{"path", p.path}, {"kind", serial_kind_name(p.kind)}, {"label", serial_port_label(p)}});
  return out;
}

}  // namespace vx
