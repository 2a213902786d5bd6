#pragma once
// The values an agent answers with, and the rows the Devices page shows.
#include <cstdint>
#include <string>
#include <string_view>

#include "snmp/oid.hpp"

namespace vx {

enum class SnmpKind {
  Integer,
  OctetString,
  ObjectId,
  IpAddress,
  Counter32,
  Gauge32,
  TimeTicks,
  Opaque,
  Counter64
};

struct SnmpValue {
  SnmpKind kind = SnmpKind::Integer;
  std::int64_t integer = 0;  // Integer
  std::uint64_t number = 0;  // Counter32, Gauge32, TimeTicks, Counter64
  std::string bytes;         // OctetString, Opaque, IpAddress (4 bytes)
  Oid oid;                   // ObjectId
};

std::string octet_string_display(std::string_view bytes);
// The contents of an Opaque that wraps a float, a double or a 64-bit
// integer, as an agent sends them: 9f <inner type> <length> <value>. The
// client library hands such values over unwrapped; these rebuild the bytes.
std::string opaque_float_bytes(float v);
std::string opaque_double_bytes(double v);
std::string opaque_i64_bytes(std::int64_t v);
// `inner_type` 0x76 (Counter64) or 0x7b (Unsigned64).
std::string opaque_u64_bytes(std::uint8_t inner_type, std::uint64_t v);
std::string timeticks_display(std::uint32_t ticks);
// A value's type name ("Counter32") and the text the result rows show.
struct SnmpShown {
  const char* type;
  std::string value;
};
SnmpShown show_snmp_value(const SnmpValue& value);

}  // namespace vx
