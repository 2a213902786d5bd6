#include "serial/ports_json.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "util/text.hpp"

namespace vx {

Json serial_port_entries(std::vector<SerialPortInfo> ports) {
  std::stable_sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  Json out = Json::array();
  for (const auto& p : ports) {
    std::string label = p.path;
    if (p.kind == "usb") {
      std::string m = trim(p.manufacturer), n = trim(p.product), detail;
      if (!m.empty() && !n.empty())
        detail = m + " " + n;
      else if (!m.empty() || !n.empty())
        detail = m + n;
      else
        detail = fmt::format("USB {:04x}:{:04x}", p.vendor_id, p.product_id);
      label = p.path + " — " + detail;
    } else if (p.kind == "pci") {
      label = p.path + " — PCI";
    } else if (p.kind == "bluetooth") {
      label = p.path + " — Bluetooth";
    }
    out.push_back(Json{{"path", p.path}, {"kind", p.kind}, {"label", label}});
  }
  return out;
}

}  // namespace vx
