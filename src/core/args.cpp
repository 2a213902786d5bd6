#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/call.hpp"

namespace vx {

namespace {

// A reason of the JSON reader, before it is wrapped with key and command.
struct Reason {
  std::string text;
};

std::string float_text(double d) {
  std::string s = fmt::format("{}", d);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

template <class T>
T read_unsigned(const Json& v, std::string_view expected) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > std::numeric_limits<T>::max())
      throw Reason{fmt::format("invalid value: integer `{}`, expected {}", n, expected)};
    return static_cast<T>(n);
  }
  if (v.is_number_integer()) {  // negative
    throw Reason{fmt::format("invalid value: integer `{}`, expected {}", v.get<std::int64_t>(), expected)};
  }
  throw Reason{invalid_type(v, expected)};
}

std::string read_string(const Json& v, Nul nul = Nul::Allowed) {
  if (!v.is_string()) throw Reason{invalid_type(v, "a string")};
  // The value itself is not repeated: it may be a secret.
  if (nul == Nul::Refused && v.get_ref<const std::string&>().find('\0') != std::string::npos)
    throw Reason{"invalid value: a string with a NUL byte, expected a string without NUL bytes"};
  return v.get<std::string>();
}

bool read_bool(const Json& v) {
  if (!v.is_boolean()) throw Reason{invalid_type(v, "a boolean")};
  return v.get<bool>();
}

const Json& read_array(const Json& v) {
  if (!v.is_array()) throw Reason{invalid_type(v, "a sequence")};
  return v;
}

std::string key_pointer(std::string_view key) { return "/" + std::string(key); }

}  // namespace

std::string unexpected_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", float_text(v.get<double>()));
    case Json::value_t::string:
      return fmt::format("string {}", dump_json(v));
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string invalid_type(const Json& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", unexpected_json(v), expected);
}

void Invocation::fail(std::string_view key, std::string_view reason) const {
  throw ArgError(fmt::format("invalid args `{}` for command `{}`: {}", key, call_.name, reason));
}

void Invocation::missing_state(const std::string& type) const {
  throw ArgError(
      fmt::format("state not managed for field `state` on command `{}`: no state of type `{}` is registered",
                  call_.name, type));
}

const Json* command_arg_lookup(const Invocation& inv, std::string_view key, bool required) {
  const auto& call = inv.call();
  if (!call.payload)
    inv.fail(key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                              call.name, key));
  if (call.duplicate_keys.count(key_pointer(key))) inv.fail(key, fmt::format("duplicate field `{}`", key));
  const Json& p = *call.payload;
  if (p.is_object()) {
    auto it = p.find(std::string(key));
    if (it != p.end()) {
      if (!required && it->is_null()) return nullptr;
      return &*it;
    }
  }
  if (required) inv.fail(key, fmt::format("command {} missing required key {}", call.name, key));
  return nullptr;
}

AppHandle command_arg_app_handle(const Invocation& inv) { return inv.app(); }

// Runs a reader over a required or optional member, wrapping its reason.
template <class F>
auto with_key(const Invocation& inv, std::string_view key, F&& f) {
  try {
    return f();
  } catch (const Reason& r) {
    inv.fail(key, r.text);
  }
}

std::string command_arg_string(const Invocation& inv, std::string_view key, Nul nul) {
  const Json* v = command_arg_lookup(inv, key, true);
  return with_key(inv, key, [&] { return read_string(*v, nul); });
}

std::optional<std::string> command_arg_optional_string(const Invocation& inv, std::string_view key, Nul nul) {
  const Json* v = command_arg_lookup(inv, key, false);
  if (!v) return std::nullopt;
  return with_key(inv, key, [&] { return read_string(*v, nul); });
}

bool command_arg_bool(const Invocation& inv, std::string_view key) {
  const Json* v = command_arg_lookup(inv, key, true);
  return with_key(inv, key, [&] { return read_bool(*v); });
}

std::optional<bool> command_arg_optional_bool(const Invocation& inv, std::string_view key) {
  const Json* v = command_arg_lookup(inv, key, false);
  if (!v) return std::nullopt;
  return with_key(inv, key, [&] { return read_bool(*v); });
}

std::uint16_t command_arg_u16(const Invocation& inv, std::string_view key) {
  const Json* v = command_arg_lookup(inv, key, true);
  return with_key(inv, key, [&] { return read_unsigned<std::uint16_t>(*v, "u16"); });
}

std::uint32_t command_arg_u32(const Invocation& inv, std::string_view key) {
  const Json* v = command_arg_lookup(inv, key, true);
  return with_key(inv, key, [&] { return read_unsigned<std::uint32_t>(*v, "u32"); });
}

std::optional<std::uint32_t> command_arg_optional_u32(const Invocation& inv, std::string_view key) {
  const Json* v = command_arg_lookup(inv, key, false);
  if (!v) return std::nullopt;
  return with_key(inv, key, [&] { return read_unsigned<std::uint32_t>(*v, "u32"); });
}

std::uint64_t read_u64_arg(const Invocation& inv, std::string_view key) {
  const Json* v = command_arg_lookup(inv, key, true);
  return with_key(inv, key, [&] { return read_unsigned<std::uint64_t>(*v, "u64"); });
}

std::vector<std::uint16_t> read_ports_arg(const Invocation& inv, std::string_view key) {
  const Json* v = command_arg_lookup(inv, key, true);
  return with_key(inv, key, [&] {
    std::vector<std::uint16_t> out;
    for (const auto& e : read_array(*v)) out.push_back(read_unsigned<std::uint16_t>(e, "u16"));
    return out;
  });
}

std::vector<std::string> command_arg_string_list(const Invocation& inv, std::string_view key, Nul nul) {
  const Json* v = command_arg_lookup(inv, key, true);
  return with_key(inv, key, [&] {
    std::vector<std::string> out;
    for (const auto& e : read_array(*v)) out.push_back(read_string(e, nul));
    return out;
  });
}

std::vector<std::uint8_t> command_arg_bytes(const Invocation& inv, std::string_view key) {
  const Json* v = command_arg_lookup(inv, key, true);
  return with_key(inv, key, [&] {
    std::vector<std::uint8_t> out;
    out.reserve(v->is_array() ? v->size() : 0);
    for (const auto& e : read_array(*v)) out.push_back(read_unsigned<std::uint8_t>(e, "u8"));
    return out;
  });
}

std::vector<Json> command_arg_list(const Invocation& inv, std::string_view key) {
  const Json* v = command_arg_lookup(inv, key, true);
  return with_key(inv, key, [&] {
    std::vector<Json> out;
    for (const auto& e : read_array(*v)) out.push_back(e);
    return out;
  });
}

RecordReader record_from_value(const Invocation& inv, std::string_view key, const Json& value,
                               std::string_view record_name, std::string pointer) {
  if (!value.is_object() && !value.is_array())
    inv.fail(key, invalid_type(value, fmt::format("struct {}", record_name)));
  return RecordReader(inv, std::string(key), value, std::move(pointer));
}

RecordReader command_arg_record(const Invocation& inv, std::string_view key, std::string_view record_name) {
  const Json* v = command_arg_lookup(inv, key, true);
  return record_from_value(inv, key, *v, record_name, key_pointer(key));
}

RecordReader::RecordReader(const Invocation& inv, std::string key, const Json& value, std::string pointer)
    : inv_(inv), key_(std::move(key)), value_(value), pointer_(std::move(pointer)) {}

const Json* RecordReader::field(std::string_view name, bool required) {
  std::size_t idx = index_++;
  const Json* v = nullptr;
  if (value_.is_array()) {
    if (idx < value_.size()) v = &value_[idx];
  } else {
    if (inv_.call().duplicate_keys.count(pointer_ + "/" + std::string(name)))
      inv_.fail(key_, fmt::format("duplicate field `{}`", name));
    auto it = value_.find(std::string(name));
    if (it != value_.end()) v = &*it;
  }
  if (v && v->is_null() && !required) return nullptr;
  if (!v && required) inv_.fail(key_, fmt::format("missing field `{}`", name));
  return v;
}

#define VX_FIELD(expr)        \
  try {                       \
    return expr;              \
  } catch (const Reason& r) { \
    inv_.fail(key_, r.text);  \
  }

std::string RecordReader::string(std::string_view f, Nul nul) {
  const Json* v = field(f, true);
  VX_FIELD(read_string(*v, nul));
}
std::optional<std::string> RecordReader::optional_string(std::string_view f, Nul nul) {
  const Json* v = field(f, false);
  if (!v) return std::nullopt;
  VX_FIELD(std::optional<std::string>(read_string(*v, nul)));
}
bool RecordReader::boolean(std::string_view f) {
  const Json* v = field(f, true);
  VX_FIELD(read_bool(*v));
}
std::optional<bool> RecordReader::optional_bool(std::string_view f) {
  const Json* v = field(f, false);
  if (!v) return std::nullopt;
  VX_FIELD(std::optional<bool>(read_bool(*v)));
}
std::uint16_t RecordReader::u16(std::string_view f) {
  const Json* v = field(f, true);
  VX_FIELD(read_unsigned<std::uint16_t>(*v, "u16"));
}
std::uint32_t RecordReader::u32(std::string_view f) {
  const Json* v = field(f, true);
  VX_FIELD(read_unsigned<std::uint32_t>(*v, "u32"));
}
std::optional<std::uint32_t> RecordReader::optional_u32(std::string_view f) {
  const Json* v = field(f, false);
  if (!v) return std::nullopt;
  VX_FIELD(std::optional<std::uint32_t>(read_unsigned<std::uint32_t>(*v, "u32")));
}
std::optional<std::uint8_t> RecordReader::optional_u8(std::string_view f) {
  const Json* v = field(f, false);
  if (!v) return std::nullopt;
  VX_FIELD(std::optional<std::uint8_t>(read_unsigned<std::uint8_t>(*v, "u8")));
}
std::optional<std::vector<std::string>> RecordReader::optional_string_list(std::string_view f, Nul nul) {
  const Json* v = field(f, false);
  if (!v) return std::nullopt;
  try {
    std::vector<std::string> out;
    for (const auto& e : read_array(*v)) out.push_back(read_string(e, nul));
    return out;
  } catch (const Reason& r) {
    inv_.fail(key_, r.text);
  }
}
#undef VX_FIELD

}  // namespace vx
