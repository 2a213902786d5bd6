#include "snmp/snmp.hpp"

#include <fmt/format.h>

#include "snmp/client.hpp"
#include "snmp/value_json.hpp"
#include "util/command_error.hpp"
#include "util/result.hpp"

namespace vx {

namespace {

// An OID without a BER form would go out as some other OID.
Result<void> require_encodable(const std::string& text, const Oid& oid) {
  if (oid_encodable(oid)) return {};
  return Error{fmt::format(
      "Invalid OID '{}': cannot be sent to an agent (needs two or more arcs, the first 0, 1 or 2, "
      "the second below 40 unless the first is 2)",
      text)};
}

Json write_varbinds_json(const SnmpResult& rows, std::size_t limit) {
  Json out = Json::array();
  for (const auto& [oid, value] : rows) {
    if (out.size() >= limit) break;
    out.push_back(snmp_value_display(oid, value));
  }
  return out;
}

Json snmp_get(Invocation& inv) {
  std::string host = command_arg_string(inv, "host", Nul::Refused);
  std::string community = command_arg_string(inv, "community", Nul::Refused);
  auto texts = command_arg_string_list(inv, "oids", Nul::Refused);
  if (texts.empty()) throw CommandError("No OIDs supplied");
  std::vector<Oid> oids;
  for (const auto& t : texts) oids.push_back(value_or_throw(parse_oid(t)));
  for (std::size_t i = 0; i < oids.size(); ++i) value_or_throw(require_encodable(texts[i], oids[i]));
  auto session = value_or_throw(SnmpSession::open(host, community, inv.setting<SnmpSettings>()));
  auto got = session->get(oids);
  if (!got) throw CommandError("SNMP get failed: " + got.error().text);
  return write_varbinds_json(*got, SIZE_MAX);
}

Json snmp_walk(Invocation& inv) {
  std::string host = command_arg_string(inv, "host", Nul::Refused);
  std::string community = command_arg_string(inv, "community", Nul::Refused);
  std::string text = command_arg_string(inv, "oid", Nul::Refused);
  Oid root = value_or_throw(parse_oid(text));
  value_or_throw(require_encodable(text, root));
  auto session = value_or_throw(SnmpSession::open(host, community, inv.setting<SnmpSettings>()));
  // Collecting stops one row past the cap, so an agent whose subtree never
  // ends cannot keep the walk going, and a cut walk is told from a full one.
  auto got = session->walk(root, kWalkRowLimit + 1);
  if (!got) throw CommandError("SNMP walk failed: " + got.error().text);
  const auto& rows = *got;
  Json out = write_varbinds_json(rows, kWalkRowLimit);
  // The answer stays a list of rows; the last one of a cut walk says so.
  if (rows.size() > kWalkRowLimit) out.back()["truncated"] = true;
  return out;
}

}  // namespace

void register_snmp_commands(Catalogue& c) {
  c.setting<SnmpSettings>([] { return SnmpSettings{}; });
  c.task("snmp_get", snmp_get).args({arg::text("host"), arg::text("community"), arg::text_list("oids")});
  c.task("snmp_walk", snmp_walk).args({arg::text("host"), arg::text("community"), arg::text("oid")});
}

}  // namespace vx
