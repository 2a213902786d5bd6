#include "snmp/value.hpp"

#include <fmt/format.h>

namespace vx {

std::string octet_string_display(std::string_view bytes) {
  bool printable = true;
  for (unsigned char c : bytes) printable = printable && ((c >= 32 && c <= 126) || c == 9 || c == 10 || c == 13);
  if (printable) {
    std::string s(bytes);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(':');
    out += fmt::format("{:02x}", c);
  }
  return out;
}

std::string timeticks_display(std::uint32_t t) {
  std::uint32_t secs = t / 100;
  std::uint32_t days = t / 8640000, hours = secs % 86400 / 3600, minutes = secs % 3600 / 60, seconds = secs % 60;
  if (t >= 8640000) return fmt::format("{}d {}h {}m {}s ({})", days, hours, minutes, seconds, t);
  return fmt::format("{}h {}m {}s ({})", hours, minutes, seconds, t);
}

Json snmp_value_display(const Oid& oid, const SnmpValue& v) {
  std::string dotted = oid_text(oid);
  auto name = oid_name(dotted);
  const char* type = "";
  std::string value;
  switch (v.kind) {
    case SnmpKind::Integer: type = "Integer", value = std::to_string(v.integer); break;
    case SnmpKind::OctetString: type = "OctetString", value = octet_string_display(v.bytes); break;
    case SnmpKind::ObjectId: type = "ObjectId", value = oid_text(v.oid); break;
    case SnmpKind::IpAddress: {
      type = "IpAddress";
      for (std::size_t i = 0; i < v.bytes.size(); ++i)
        value += (i ? "." : "") + std::to_string(static_cast<unsigned char>(v.bytes[i]));
      break;
    }
    case SnmpKind::Counter32: type = "Counter32", value = std::to_string(v.number); break;
    case SnmpKind::Gauge32: type = "Gauge32", value = std::to_string(v.number); break;
    case SnmpKind::TimeTicks: type = "TimeTicks", value = timeticks_display(static_cast<std::uint32_t>(v.number)); break;
    case SnmpKind::Opaque: type = "Opaque", value = octet_string_display(v.bytes); break;
    case SnmpKind::Counter64: type = "Counter64", value = std::to_string(v.number); break;
  }
  Json row = Json::object();
  row["oid"] = dotted;
  row["name"] = name.empty() ? Json(nullptr) : Json(std::string(name));
  row["type"] = type;
  row["value"] = value;  // dumped with invalid UTF-8 replaced
  return row;
}

}  // namespace vx
