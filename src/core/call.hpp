#pragma once
// One front-end call and what a command's code sees of it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.hpp"
#include "core/registry.hpp"
#include "platform/desktop.hpp"
#include "util/json.hpp"

namespace vx {

struct Answer {
  bool ok = true;
  Json value;         // when ok
  std::string error;  // when not ok
  static Answer success(Json v) { return Answer{true, std::move(v), {}}; }
  static Answer failure(std::string e) { return Answer{false, nullptr, std::move(e)}; }
};

struct CommandCall {
  std::string name;
  // The payload object; nullopt when the call carried raw bytes.
  std::optional<Json> payload = Json::object();
  std::set<std::string> duplicate_keys;  // JSON pointers of repeated members
  WindowRef window;
  std::function<void(Answer)> responder;
  std::shared_ptr<void> prepared;  // what the command's prelude returned
  // When the call came in: a command's time limits count from here, its
  // wait for a free thread included.
  std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now();
};

// An argument failure; its text is the complete answer
// ("invalid args `key` for command `name`: reason").
class ArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RecordReader;

// What a command's code gets: the call, the application handle, the states.
class Invocation {
 public:
  Invocation(AppHandle app, const CommandCall& call) : app_(std::move(app)), call_(call) {}
  const std::string& command() const { return call_.name; }
  const AppHandle& app() const { return app_; }
  const CommandCall& call() const { return call_; }
  std::chrono::steady_clock::time_point asked() const { return call_.asked; }

  // The tool's state object, held for the length of the call.
  template <class T>
  T& state() {
    auto s = app_->states().find<T>();
    if (!s) missing_state(type_display_name(typeid(T)));
    held_.push_back(s);
    return *s;
  }
  template <class T>
  std::shared_ptr<T> state_ptr() {
    auto s = app_->states().find<T>();
    if (!s) missing_state(type_display_name(typeid(T)));
    return s;
  }

  // The application's current value of a tool's settings type.
  template <class T>
  T setting() const {
    return app_->settings().get<T>();
  }

  [[noreturn]] void fail(std::string_view key, std::string_view reason) const;

  // What the command's dispatch-time prelude returned, or null.
  template <class T>
  std::shared_ptr<T> prepared() const {
    return std::static_pointer_cast<T>(call_.prepared);
  }

 private:
  [[noreturn]] void missing_state(const std::string& type) const;
  AppHandle app_;
  const CommandCall& call_;
  std::vector<std::shared_ptr<void>> held_;
};

// Whether a text argument may hold NUL bytes. One that reaches a program, a
// path or a socket may not: it would be cut at the first one there. Others
// (keystrokes, file contents) may.
enum class Nul { Allowed, Refused };

// Argument readers. Each reads the payload member under `key` and throws
// ArgError with the complete text when it is missing or ill-typed.
const Json* command_arg_lookup(const Invocation& inv, std::string_view key, bool required);
AppHandle command_arg_app_handle(const Invocation& inv);
std::string command_arg_string(const Invocation& inv, std::string_view key, Nul nul = Nul::Allowed);
std::optional<std::string> command_arg_optional_string(const Invocation& inv, std::string_view key,
                                                       Nul nul = Nul::Allowed);
bool command_arg_bool(const Invocation& inv, std::string_view key);
std::optional<bool> command_arg_optional_bool(const Invocation& inv, std::string_view key);
std::uint16_t command_arg_u16(const Invocation& inv, std::string_view key);
std::uint32_t command_arg_u32(const Invocation& inv, std::string_view key);
std::optional<std::uint32_t> command_arg_optional_u32(const Invocation& inv, std::string_view key);
std::uint64_t read_u64_arg(const Invocation& inv, std::string_view key);
std::vector<std::uint16_t> read_ports_arg(const Invocation& inv, std::string_view key);
std::vector<std::string> command_arg_string_list(const Invocation& inv, std::string_view key,
                                                 Nul nul = Nul::Allowed);
std::vector<std::uint8_t> command_arg_bytes(const Invocation& inv, std::string_view key);
// A record argument (unknown members ignored, null = absent for optionals,
// an array of the field values in declaration order accepted too).
RecordReader command_arg_record(const Invocation& inv, std::string_view key, std::string_view record_name);
// A list of records, each read with `read`.
std::vector<Json> command_arg_list(const Invocation& inv, std::string_view key);

// Reads the fields of one record in declaration order.
class RecordReader {
 public:
  RecordReader(const Invocation& inv, std::string key, const Json& value, std::string pointer);
  std::string string(std::string_view field, Nul nul = Nul::Allowed);
  std::optional<std::string> optional_string(std::string_view field, Nul nul = Nul::Allowed);
  bool boolean(std::string_view field);
  std::optional<bool> optional_bool(std::string_view field);
  std::uint16_t u16(std::string_view field);
  std::uint32_t u32(std::string_view field);
  std::optional<std::uint32_t> optional_u32(std::string_view field);
  std::optional<std::uint8_t> optional_u8(std::string_view field);
  std::optional<std::vector<std::string>> optional_string_list(std::string_view field,
                                                               Nul nul = Nul::Allowed);

 private:
  const Json* field(std::string_view name, bool required);
  const Invocation& inv_;
  std::string key_;
  const Json& value_;
  std::string pointer_;
  std::size_t index_ = 0;
};

// Reader of one element of a record list (used for `targets` of reachability).
RecordReader record_from_value(const Invocation& inv, std::string_view key, const Json& value,
                               std::string_view record_name, std::string pointer);

// Texts of the JSON reader's reasons, shared by the record readers.
std::string unexpected_json(const Json& v);
std::string invalid_type(const Json& v, std::string_view expected);

}  // namespace vx
