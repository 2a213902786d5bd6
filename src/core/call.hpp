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
#include "stream/stop_signal.hpp"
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
  // Set when whoever asked may give the call up (its page went away). A
  // task given up before it got a thread never runs and is answered
  // kCallGivenUp at once; a running one sees it through Invocation::cancel().
  StopReceiver cancel;
};

// The answer of a task given up before it ran.
inline constexpr const char* kCallGivenUp = "The page that asked for this has gone";

// An argument failure; its text is the complete answer
// ("invalid args `key` for command `name`: reason").
class ArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The type of a payload argument or record field.
enum class ArgType { Text, Boolean, U8, U16, U32, U64, U16List, TextList, Bytes, Record, RecordList };

// One payload argument as a command's row declares it. The readers below
// read only what the running command declares, so the listing of the table
// is what the commands read.
struct ArgSpec {
  std::string name;
  ArgType type = ArgType::Text;
  bool optional = false;
  std::string record;           // Record, RecordList: the record's name
  std::vector<ArgSpec> fields;  // Record, RecordList: its fields, in order
};

// "text", "optional u32", "PingOptions {host: text, count: optional u32}".
std::string describe_arg(const ArgSpec& a);

// Declarations for the rows: {arg::text("host"), arg::opt(arg::u32("count"))}.
namespace arg {
inline ArgSpec of(std::string name, ArgType t) { return ArgSpec{std::move(name), t, false, {}, {}}; }
inline ArgSpec text(std::string name) { return of(std::move(name), ArgType::Text); }
inline ArgSpec boolean(std::string name) { return of(std::move(name), ArgType::Boolean); }
inline ArgSpec u8(std::string name) { return of(std::move(name), ArgType::U8); }
inline ArgSpec u16(std::string name) { return of(std::move(name), ArgType::U16); }
inline ArgSpec u32(std::string name) { return of(std::move(name), ArgType::U32); }
inline ArgSpec u64(std::string name) { return of(std::move(name), ArgType::U64); }
inline ArgSpec u16_list(std::string name) { return of(std::move(name), ArgType::U16List); }
inline ArgSpec text_list(std::string name) { return of(std::move(name), ArgType::TextList); }
inline ArgSpec bytes(std::string name) { return of(std::move(name), ArgType::Bytes); }
inline ArgSpec record(std::string name, std::string record, std::vector<ArgSpec> fields) {
  return ArgSpec{std::move(name), ArgType::Record, false, std::move(record), std::move(fields)};
}
inline ArgSpec record_list(std::string name, std::string record, std::vector<ArgSpec> fields) {
  return ArgSpec{std::move(name), ArgType::RecordList, false, std::move(record), std::move(fields)};
}
// May be absent or null.
inline ArgSpec opt(ArgSpec a) {
  a.optional = true;
  return a;
}
}  // namespace arg

class RecordReader;

// What a command's code gets: the call, the application handle, the states.
class Invocation {
 public:
  // `declared`: the arguments the command's row declares.
  Invocation(AppHandle app, const CommandCall& call, const std::vector<ArgSpec>* declared = nullptr)
      : app_(std::move(app)), call_(call), declared_(declared) {}
  const std::string& command() const { return call_.name; }
  const AppHandle& app() const { return app_; }
  const CommandCall& call() const { return call_; }
  std::chrono::steady_clock::time_point asked() const { return call_.asked; }
  // Fires when the call is given up; null when it cannot be.
  const StopReceiver& cancel() const { return call_.cancel; }
  // A descriptor poll() sees readable once the call is given up; -1 when it cannot be.
  int cancel_fd() const { return call_.cancel ? call_.cancel->poll_fd() : -1; }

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

  // The declaration of the argument `key`; null when the row declares none.
  const ArgSpec* declared(std::string_view key) const;

  // What the command's dispatch-time prelude returned, or null.
  template <class T>
  std::shared_ptr<T> prepared() const {
    return std::static_pointer_cast<T>(call_.prepared);
  }

 private:
  [[noreturn]] void missing_state(const std::string& type) const;
  AppHandle app_;
  const CommandCall& call_;
  const std::vector<ArgSpec>* declared_;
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
  RecordReader(const Invocation& inv, std::string key, const Json& value, std::string pointer,
               const ArgSpec* spec);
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
  const Json* field(std::string_view name, ArgType type, bool required);
  const Invocation& inv_;
  const ArgSpec* spec_;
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
