#pragma once
// The values an agent answers with, and the rows the Devices page shows.
#include <cstdint>
#include <string>
#include <string_view>

#include "snmp/oid.hpp"
#include "util/json.hpp"

namespace vx {

enum class SnmpKind { Integer, OctetString, ObjectId, IpAddress, Counter32, Gauge32, TimeTicks, Opaque, Counter64 };

struct SnmpValue {
  SnmpKind kind = SnmpKind::Integer;
  std::int64_t integer = 0;  // Integer
  std::uint64_t number = 0;  // Counter32, Gauge32, TimeTicks, Counter64
  std::string bytes;         // OctetString, Opaque, IpAddress (4 bytes)
  Oid oid;                   // ObjectId
};

std::string octet_string_display(std::string_view bytes);
std::string timeticks_display(std::uint32_t ticks);
// One result row: {"oid", "name", "type", "value"}.
Json snmp_value_display(const Oid& oid, const SnmpValue& value);

}  // namespace vx
