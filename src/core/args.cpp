/*
 * Reads a command's arguments out of the call's JSON payload and turns each into a typed C++
 * value. A lookup first compares the read with what the command's row declares and finds the
 * value; a small reader then converts it and answers a Result, and or_fail turns a failed one into
 * an ArgError naming key and command. RecordReader does the same for the fields of a record,
 * counting its reads, so the order of those reads matters when a record arrives as an array. The
 * looked-up pointers refer into the payload and are valid only as long as it is.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "core/call.hpp"
#include "util/result.hpp"
#include "util/test_settings.hpp"
#include "util/text.hpp"

namespace vx {

namespace {

// A whole number can be printed without a point, as "1", and then gets ".0" to tell it from an
// integer. The "n" in the search set leaves "nan" and "inf" as they are.
std::string float_text(double d) {
  std::string s = fmt::format("{}", d);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// The readers answer the JSON reader's reason; the key and command are
// added where the reason becomes the call's answer.
template <class T>
Result<T> read_unsigned(const Json& v, std::string_view expected) {
  // The range is tested in 64 bits before the cast: 70000 read as u16 is refused, where a bare
  // cast would give 4464. A float such as 1.0 is not converted but refused as a wrong type.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > std::numeric_limits<T>::max())
      return Error{fmt::format("invalid value: integer `{}`, expected {}", n, expected)};
    return static_cast<T>(n);
  }
  // Must come after the unsigned test, because is_number_integer is true for unsigned values as
  // well.
  if (v.is_number_integer())  // negative
    return Error{fmt::format("invalid value: integer `{}`, expected {}", v.get<std::int64_t>(), expected)};
  return Error{invalid_type(v, expected)};
}

// NUL bytes pass unless the caller asks for Nul::Refused; std::string keeps them and the text
// after them.
Result<std::string> read_string(const Json& v, Nul nul = Nul::Allowed) {
  if (!v.is_string()) return Error{invalid_type(v, "a string")};
  // The value itself is not repeated: it may be a secret.
  if (nul == Nul::Refused && v.get_ref<const std::string&>().find('\0') != std::string::npos)
    return Error{"invalid value: a string with a NUL byte, expected a string without NUL bytes"};
  return v.get<std::string>();
}

// Nothing is converted: 0, 1 and "true" are refused.
Result<bool> read_bool(const Json& v) {
  if (!v.is_boolean()) return Error{invalid_type(v, "a boolean")};
  return v.get<bool>();
}

// Every element read by `read`; the first element that fails is the list's reason.
template <class T, class F>
Result<std::vector<T>> read_list(const Json& v, F&& read) {
  // Null is not taken for an empty list; an empty array is one.
  if (!v.is_array()) return Error{invalid_type(v, "a sequence")};
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    Result<T> one = read(e);
    if (!one) return one.error();
    out.push_back(std::move(*one));
  }
  return out;
}

// The form in which duplicate_keys holds a top-level key: "port" becomes "/port".
std::string key_pointer(std::string_view key) { return "/" + std::string(key); }

const char* type_word(ArgType t) {
  switch (t) {
    case ArgType::Text:
      return "text";
    case ArgType::Boolean:
      return "boolean";
    case ArgType::U8:
      return "u8";
    case ArgType::U16:
      return "u16";
    case ArgType::U32:
      return "u32";
    case ArgType::U64:
      return "u64";
    case ArgType::U16List:
      return "list of u16";
    case ArgType::TextList:
      return "list of text";
    case ArgType::Bytes:
      return "list of byte values";
    case ArgType::Record:
      return "record";
    case ArgType::RecordList:
      return "list of records";
  }
  return "value";
}

// A read that the row does not declare as made: the listing of the table
// would not say what the command reads. Test builds stop on it at once;
// a shipped program reads on.
void check_read(const Invocation& inv, std::string_view what, std::string_view key, const ArgSpec* declared,
                ArgType type, bool optional, std::string_view record = {}) {
  // Type and optional flag must both agree with the row; the record name is compared only when the
  // caller gives one. Reading a required u16 as optional is therefore a mismatch too, and so is
  // any read by a command without a row.
  if (declared && declared->type == type && declared->optional == optional &&
      (record.empty() || declared->record == record))
    return;
  if (!test_settings_enabled()) return;
  std::string read = fmt::format("{}{}{}", optional ? "optional " : "", type_word(type),
                                 record.empty() ? "" : fmt::format(" {}", record));
  std::fprintf(stderr, "command %s reads %s `%s` as %s; its row declares %s\n", inv.command().c_str(),
               std::string(what).c_str(), std::string(key).c_str(), read.c_str(),
               declared ? describe_arg(*declared).c_str() : "no such argument");
  std::abort();
}

// With `required` set the result is never null, since the lookup throws instead; the callers
// dereference it on that ground. Without it, null means absent.
const Json* lookup_declared(const Invocation& inv, std::string_view key, ArgType type, bool required,
                            std::string_view record = {}) {
  check_read(inv, "argument", key, inv.declared(key), type, !required, record);
  return command_arg_lookup(inv, key, required);
}

}  // namespace

// Calls itself for the fields of a record. A list of record R with a u16 "a" and an optional text
// "b" reads "list of R {a: u16, b: optional text}".
std::string describe_arg(const ArgSpec& a) {
  std::string out = a.optional ? "optional " : "";
  if (a.type != ArgType::Record && a.type != ArgType::RecordList) return out + type_word(a.type);
  if (a.type == ArgType::RecordList) out += "list of ";
  out += a.record + " {";
  for (std::size_t i = 0; i < a.fields.size(); ++i)
    out += fmt::format("{}{}: {}", i ? ", " : "", a.fields[i].name, describe_arg(a.fields[i]));
  return out + "}";
}

// Null stands both for a command without a row and for a name its row lacks. A found pointer
// refers into the row itself.
const ArgSpec* Invocation::declared(std::string_view key) const {
  if (!declared_) return nullptr;
  for (const auto& a : *declared_)
    if (a.name == key) return &a;
  return nullptr;
}

std::string unexpected_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    // Unsigned and signed numbers are read apart: the largest 64-bit unsigned value would print as
    // -1 if taken as signed.
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", float_text(v.get<double>()));
    case Json::value_t::string:
      // A huge argument comes back as its beginning only.
      return fmt::format("string {}", dump_json(Json(quoted_prefix(v.get_ref<const std::string&>()))));
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

// For example, true given for a u16 reads "invalid type: boolean `true`, expected u16".
std::string invalid_type(const Json& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", unexpected_json(v), expected);
}

// Always throws. Callers rely on it: the code after a call to fail dereferences the value whose
// absence was just reported.
void Invocation::fail(std::string_view key, std::string_view reason) const {
  throw ArgError(fmt::format("invalid args `{}` for command `{}`: {}", key, call_.name, reason));
}

void Invocation::missing_state(const std::string& type) const {
  throw ArgError(
      fmt::format("state not managed for field `state` on command `{}`: no state of type `{}` is registered",
                  call_.name, type));
}

// Checks in a fixed order: the kind of payload, a repeated key, then presence. A payload that is
// JSON but not an object counts as having no keys, so optional arguments are absent and required
// ones fail.
const Json* command_arg_lookup(const Invocation& inv, std::string_view key, bool required) {
  const auto& call = inv.call();
  // A call with a bytes payload has no JSON to search, and fails here even for an optional
  // argument.
  if (!call.payload)
    inv.fail(key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                              call.name, key));
  // The parsed object holds a key only once, so a repeat can be seen only in duplicate_keys. It
  // fails the call even where the argument is optional.
  if (call.duplicate_keys.count(key_pointer(key))) inv.fail(key, fmt::format("duplicate field `{}`", key));
  const Json& p = *call.payload;
  if (p.is_object()) {
    auto it = p.find(std::string(key));
    if (it != p.end()) {
      // Null counts as absent for an optional argument. For a required one it is passed on, and
      // the typed reader refuses it as a wrong type.
      if (!required && it->is_null()) return nullptr;
      return &*it;
    }
  }
  if (required) inv.fail(key, fmt::format("command {} missing required key {}", call.name, key));
  return nullptr;
}

// Returns a shared handle, so a task that keeps it also keeps the application alive after the call
// has ended.
AppHandle command_arg_app_handle(const Invocation& inv) { return inv.app(); }

// A reader's value, or the call fails with its reason under the key.
template <class T>
T or_fail(const Invocation& inv, std::string_view key, Result<T> r) {
  // fail throws, so the move below is reached only with a value present.
  if (!r) inv.fail(key, r.error().text);
  return std::move(*r);
}

std::string command_arg_string(const Invocation& inv, std::string_view key, Nul nul) {
  const Json* v = lookup_declared(inv, key, ArgType::Text, true);
  return or_fail(inv, key, read_string(*v, nul));
}

std::optional<std::string> command_arg_optional_string(const Invocation& inv, std::string_view key, Nul nul) {
  const Json* v = lookup_declared(inv, key, ArgType::Text, false);
  // Only an absent or null argument gives nullopt; a value of the wrong type still fails the call.
  if (!v) return std::nullopt;
  return or_fail(inv, key, read_string(*v, nul));
}

bool command_arg_bool(const Invocation& inv, std::string_view key) {
  const Json* v = lookup_declared(inv, key, ArgType::Boolean, true);
  return or_fail(inv, key, read_bool(*v));
}

std::optional<bool> command_arg_optional_bool(const Invocation& inv, std::string_view key) {
  const Json* v = lookup_declared(inv, key, ArgType::Boolean, false);
  if (!v) return std::nullopt;
  return or_fail(inv, key, read_bool(*v));
}

std::uint16_t command_arg_u16(const Invocation& inv, std::string_view key) {
  const Json* v = lookup_declared(inv, key, ArgType::U16, true);
  return or_fail(inv, key, read_unsigned<std::uint16_t>(*v, "u16"));
}

std::uint32_t command_arg_u32(const Invocation& inv, std::string_view key) {
  const Json* v = lookup_declared(inv, key, ArgType::U32, true);
  return or_fail(inv, key, read_unsigned<std::uint32_t>(*v, "u32"));
}

std::optional<std::uint32_t> command_arg_optional_u32(const Invocation& inv, std::string_view key) {
  const Json* v = lookup_declared(inv, key, ArgType::U32, false);
  if (!v) return std::nullopt;
  return or_fail(inv, key, read_unsigned<std::uint32_t>(*v, "u32"));
}

// The range test cannot fail at this width, so only negative numbers and values that are not
// integers are refused.
std::uint64_t read_u64_arg(const Invocation& inv, std::string_view key) {
  const Json* v = lookup_declared(inv, key, ArgType::U64, true);
  return or_fail(inv, key, read_unsigned<std::uint64_t>(*v, "u64"));
}

// Order and duplicates are kept, and both port 0 and an empty list pass; a command that minds has
// to check for itself.
std::vector<std::uint16_t> read_ports_arg(const Invocation& inv, std::string_view key) {
  const Json* v = lookup_declared(inv, key, ArgType::U16List, true);
  return or_fail(inv, key, read_list<std::uint16_t>(*v, [](const Json& e) {
                   return read_unsigned<std::uint16_t>(e, "u16");
                 }));
}

std::vector<std::string> command_arg_string_list(const Invocation& inv, std::string_view key, Nul nul) {
  const Json* v = lookup_declared(inv, key, ArgType::TextList, true);
  return or_fail(inv, key, read_list<std::string>(*v, [&](const Json& e) { return read_string(e, nul); }));
}

// The bytes come as a JSON array of numbers from 0 to 255; [1, 256] fails with "invalid value:
// integer `256`, expected u8".
std::vector<std::uint8_t> command_arg_bytes(const Invocation& inv, std::string_view key) {
  const Json* v = lookup_declared(inv, key, ArgType::Bytes, true);
  return or_fail(inv, key, read_list<std::uint8_t>(*v, [](const Json& e) {
                   return read_unsigned<std::uint8_t>(e, "u8");
                 }));
}

// Copies the elements without looking at their kind; record_from_value tests that when an element
// is opened as a record.
std::vector<Json> command_arg_list(const Invocation& inv, std::string_view key) {
  const Json* v = lookup_declared(inv, key, ArgType::RecordList, true);
  return or_fail(inv, key, read_list<Json>(*v, [](const Json& e) { return Result<Json>(e); }));
}

namespace {
RecordReader record_reader(const Invocation& inv, std::string_view key, const Json& value,
                           std::string_view record_name, std::string pointer, const ArgSpec* spec) {
  // An array is accepted as well as an object, its elements then standing for the fields by
  // position.
  if (!value.is_object() && !value.is_array())
    inv.fail(key, invalid_type(value, fmt::format("struct {}", record_name)));
  return RecordReader(inv, std::string(key), value, std::move(pointer), spec);
}
}  // namespace

// For one element of a list argument. `pointer` must name that element in the payload, such as
// "/rows/2", because the search for a repeated field appends the field name to it, giving
// "/rows/2/port".
RecordReader record_from_value(const Invocation& inv, std::string_view key, const Json& value,
                               std::string_view record_name, std::string pointer) {
  const ArgSpec* spec = inv.declared(key);
  check_read(inv, "argument", key, spec, ArgType::RecordList, false, record_name);
  return record_reader(inv, key, value, record_name, std::move(pointer), spec);
}

RecordReader command_arg_record(const Invocation& inv, std::string_view key, std::string_view record_name) {
  const Json* v = lookup_declared(inv, key, ArgType::Record, true, record_name);
  return record_reader(inv, key, *v, record_name, key_pointer(key), inv.declared(key));
}

RecordReader::RecordReader(const Invocation& inv, std::string key, const Json& value, std::string pointer,
                           const ArgSpec* spec)
    : inv_(inv), spec_(spec), key_(std::move(key)), value_(value), pointer_(std::move(pointer)) {}

// Finds one field, by name in an object or by position in an array. Given ["a", 22], the first
// call gets "a" and the second 22, whatever names are asked for, so a command must read every
// field in the order the sender lists them.
const Json* RecordReader::field(std::string_view name, ArgType type, bool required) {
  const ArgSpec* declared = nullptr;
  if (spec_)
    for (const auto& f : spec_->fields)
      if (f.name == name) declared = &f;
  check_read(inv_, "field", fmt::format("{}.{}", key_, name), declared, type, !required);
  // Counted before anything is found, so an absent or null optional field still uses up its place.
  std::size_t idx = index_++;
  const Json* v = nullptr;
  if (value_.is_array()) {
    // A short array leaves its last fields absent, which only optional ones may be. Surplus
    // elements are ignored.
    if (idx < value_.size()) v = &value_[idx];
  } else {
    if (inv_.call().duplicate_keys.count(pointer_ + "/" + std::string(name)))
      inv_.fail(key_, fmt::format("duplicate field `{}`", name));
    auto it = value_.find(std::string(name));
    if (it != value_.end()) v = &*it;
  }
  // As with whole arguments, null means absent only for an optional field; a required one hands it
  // to the reader, which refuses it.
  if (v && v->is_null() && !required) return nullptr;
  if (!v && required) inv_.fail(key_, fmt::format("missing field `{}`", name));
  return v;
}

// A failure is reported under the key of the whole argument, here and in the readers below.
std::string RecordReader::string(std::string_view f, Nul nul) {
  const Json* v = field(f, ArgType::Text, true);
  return or_fail(inv_, key_, read_string(*v, nul));
}
std::optional<std::string> RecordReader::optional_string(std::string_view f, Nul nul) {
  const Json* v = field(f, ArgType::Text, false);
  if (!v) return std::nullopt;
  return or_fail(inv_, key_, read_string(*v, nul));
}
bool RecordReader::boolean(std::string_view f) {
  const Json* v = field(f, ArgType::Boolean, true);
  return or_fail(inv_, key_, read_bool(*v));
}
std::optional<bool> RecordReader::optional_bool(std::string_view f) {
  const Json* v = field(f, ArgType::Boolean, false);
  if (!v) return std::nullopt;
  return or_fail(inv_, key_, read_bool(*v));
}
std::uint16_t RecordReader::u16(std::string_view f) {
  const Json* v = field(f, ArgType::U16, true);
  return or_fail(inv_, key_, read_unsigned<std::uint16_t>(*v, "u16"));
}
std::uint32_t RecordReader::u32(std::string_view f) {
  const Json* v = field(f, ArgType::U32, true);
  return or_fail(inv_, key_, read_unsigned<std::uint32_t>(*v, "u32"));
}
// Zero is a value of its own here; only an absent or null field gives nullopt.
std::optional<std::uint32_t> RecordReader::optional_u32(std::string_view f) {
  const Json* v = field(f, ArgType::U32, false);
  if (!v) return std::nullopt;
  return or_fail(inv_, key_, read_unsigned<std::uint32_t>(*v, "u32"));
}
// Tested against 255 before narrowing, so 256 fails the call and does not become 0.
std::optional<std::uint8_t> RecordReader::optional_u8(std::string_view f) {
  const Json* v = field(f, ArgType::U8, false);
  if (!v) return std::nullopt;
  return or_fail(inv_, key_, read_unsigned<std::uint8_t>(*v, "u8"));
}
// An absent list gives nullopt and an empty array an empty list, so callers can tell the two
// apart. One bad element fails the whole call even though the field is optional.
std::optional<std::vector<std::string>> RecordReader::optional_string_list(std::string_view f, Nul nul) {
  const Json* v = field(f, ArgType::TextList, false);
  if (!v) return std::nullopt;
  return or_fail(inv_, key_, read_list<std::string>(*v, [&](const Json& e) { return read_string(e, nul); }));
}

}  // namespace vx
