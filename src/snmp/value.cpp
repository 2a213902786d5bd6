/*
 * Turns decoded SNMP values into the type name and text to show, and builds the byte form of
 * numbers wrapped in an Opaque. show_snmp_value picks the field and the format by kind. The
 * wrapped bytes start with 9f, which is not printable, so octet_string_display shows them as hex.
 */
#include "snmp/value.hpp"

#include <fmt/format.h>

#include <bit>

namespace vx {

// Text of printable ASCII, tab, CR and LF loses its trailing blanks; otherwise all bytes are shown
// in hex, untrimmed. Empty input counts as printable and stays empty.
std::string octet_string_display(std::string_view bytes) {
  bool printable = true;
  for (unsigned char c : bytes)
    printable = printable && ((c >= 32 && c <= 126) || c == 9 || c == 10 || c == 13);
  if (printable) {
    std::string s(bytes);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
      s.pop_back();
    return s;
  }
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(':');
    out += fmt::format("{:02x}", c);
  }
  return out;
}

namespace {

constexpr char kOpaqueTag1 = '\x9f';

// The length is a single byte, so value must stay below 128 bytes; the callers here pass at most
// 9.
std::string wrapped(char inner_type, const std::string& value) {
  return std::string{kOpaqueTag1, inner_type, static_cast<char>(value.size())} + value;
}

std::string big_endian(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
  return out;
}

}  // namespace

std::string opaque_float_bytes(float v) {
  // bit_cast keeps the IEEE 754 pattern: 1.5 is 3fc00000, giving 9f 78 04 3f c0 00 00.
  return wrapped('\x78', big_endian(std::bit_cast<std::uint32_t>(v), 4));
}

std::string opaque_double_bytes(double v) {
  return wrapped('\x79', big_endian(std::bit_cast<std::uint64_t>(v), 8));
}

// Shortest two's complement form, as BER wants it.
std::string opaque_i64_bytes(std::int64_t v) {
  // -2 shrinks from eight bytes to fe, while 128 stays 00 80 so that it does not read as negative.
  std::string b = big_endian(static_cast<std::uint64_t>(v), 8);
  while (b.size() > 1 && ((b[0] == 0 && !(b[1] & 0x80)) || (b[0] == '\xff' && (b[1] & 0x80)))) b.erase(0, 1);
  return wrapped('\x7a', b);
}

// Shortest unsigned form, with a leading zero byte where the top bit is set.
std::string opaque_u64_bytes(std::uint8_t inner_type, std::uint64_t v) {
  // At least one byte is kept, so 0 is 00; 256 becomes 01 00, and the largest value takes nine
  // bytes.
  std::string b = big_endian(v, 8);
  while (b.size() > 1 && b[0] == 0) b.erase(0, 1);
  if (b[0] & 0x80) b.insert(0, 1, '\0');
  return wrapped(static_cast<char>(inner_type), b);
}

// t counts hundredths of a second, and 8640000 of them make a day: 12345 is 123 s, shown as 0h 2m
// 3s (12345).
std::string timeticks_display(std::uint32_t t) {
  std::uint32_t secs = t / 100;
  std::uint32_t days = t / 8640000, hours = secs % 86400 / 3600, minutes = secs % 3600 / 60,
                seconds = secs % 60;
  if (t >= 8640000) return fmt::format("{}d {}h {}m {}s ({})", days, hours, minutes, seconds, t);
  return fmt::format("{}h {}m {}s ({})", hours, minutes, seconds, t);
}

SnmpShown show_snmp_value(const SnmpValue& v) {
  const char* type = "";
  std::string value;
  switch (v.kind) {
    case SnmpKind::Integer:
      type = "Integer", value = std::to_string(v.integer);
      break;
    case SnmpKind::OctetString:
      type = "OctetString", value = octet_string_display(v.bytes);
      break;
    case SnmpKind::ObjectId:
      type = "ObjectId", value = oid_text(v.oid);
      break;
    case SnmpKind::IpAddress: {
      type = "IpAddress";
      // Where char is signed, the byte c0 would come out as -64 instead of 192 without the cast.
      for (std::size_t i = 0; i < v.bytes.size(); ++i)
        value += (i ? "." : "") + std::to_string(static_cast<unsigned char>(v.bytes[i]));
      break;
    }
    case SnmpKind::Counter32:
      type = "Counter32", value = std::to_string(v.number);
      break;
    case SnmpKind::Gauge32:
      type = "Gauge32", value = std::to_string(v.number);
      break;
    case SnmpKind::TimeTicks:
      type = "TimeTicks", value = timeticks_display(static_cast<std::uint32_t>(v.number));
      break;
    case SnmpKind::Opaque:
      type = "Opaque", value = octet_string_display(v.bytes);
      break;
    case SnmpKind::Counter64:
      type = "Counter64", value = std::to_string(v.number);
      break;
  }
  return {type, value};
}

}  // namespace vx
