/*
 * Turns agent values into JSON rows. The reply builder keeps the order of the bindings and passes
 * each plain value to the single-row builder.
 */
#include "snmp/value_json.hpp"

namespace vx {

Json snmp_value_display(const Oid& oid, const SnmpValue& v) {
  std::string dotted = oid_text(oid);
  auto name = oid_name(dotted);
  auto [type, value] = show_snmp_value(v);
  Json row = Json::object();
  row["oid"] = dotted;
  row["name"] = name.empty() ? Json(nullptr) : Json(std::string(name));
  row["type"] = type;
  row["value"] = value;  // dumped with invalid UTF-8 replaced
  return row;
}

Json snmp_reply_rows(const std::vector<SnmpReplyBinding>& bindings) {
  Json rows = Json::array();
  for (const auto& b : bindings) {
    // A binding that holds text instead gives null here and becomes a bare string among the row
    // objects.
    if (auto* v = std::get_if<SnmpValue>(&b.value))
      rows.push_back(snmp_value_display(b.oid, *v));
    else
      rows.push_back(Json(std::get<std::string>(b.value)));
  }
  return rows;
}

}  // namespace vx
