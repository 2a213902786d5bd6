#pragma once
// The command table: each tool adds its rows (name, kind, handler) and names
// the state objects they use, from its own register_<area>_commands function.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/call.hpp"
#include "util/command_error.hpp"

namespace vx {

enum class CommandKind {
  Quick,  // runs inside the call
  Task,   // runs on the runtime and answers when it finishes
};

// A command's code: reads its parameters in order through the Invocation,
// returns its JSON result or throws CommandError / ArgError.
using CommandHandler = std::function<Json(Invocation&)>;

// What a prelude hands on: `value` reaches the task as
// Invocation::prepared(); `when_ready`, if set, is given the task's start
// and calls it once the task can run without waiting (its name lookup is
// over), so a task never holds a thread of its area while it waits.
struct Prepared {
  std::shared_ptr<void> value;
  std::function<void(std::function<void()> start)> when_ready;
  // Called, when set, if the task will never run (it could not be queued,
  // or was given up while waiting), before the call is answered: undoes
  // what the prelude began, so a stop after the answer finds nothing.
  std::function<void()> abandoned;
  Prepared() = default;
  Prepared(std::nullptr_t) {}
  template <class T>
  Prepared(std::shared_ptr<T> v) : value(std::move(v)) {}
};

// Optional step of a task command that runs at dispatch, before its task.
// Used where a stop must be able to catch a start whose task has not run
// yet, and to start a name lookup before the task takes a thread. Failures
// are ignored here; the task reads its arguments again and answers them.
using CommandPrelude = std::function<Prepared(Invocation&)>;

struct CommandRow {
  std::string name;
  CommandKind kind;
  CommandHandler handler;
  CommandPrelude prelude;
  std::string family;  // the area that registered it
  // The payload arguments it reads, in order; the readers hold the command
  // to them.
  std::vector<ArgSpec> args;
  // Answers once started, then sends events until stopped or done.
  bool streams = false;
  // The command, taking no arguments, that stops what it started.
  std::string stop;
};

class Catalogue;

// What a registration line adds to the row it made:
//   c.task("port_scan", run).args({arg::text("target"), arg::u16_list("ports")});
class RowDecl {
 public:
  RowDecl(Catalogue& c, std::string name) : c_(c), name_(std::move(name)) {}
  RowDecl& args(std::vector<ArgSpec> declared);
  RowDecl& streams(std::string stop = {});

 private:
  CommandRow& row();
  Catalogue& c_;
  std::string name_;
};

class Catalogue {
 public:
  RowDecl add(std::string name, CommandKind kind, CommandHandler handler);
  RowDecl quick(std::string name, CommandHandler h) {
    return add(std::move(name), CommandKind::Quick, std::move(h));
  }
  RowDecl task(std::string name, CommandHandler h) {
    return add(std::move(name), CommandKind::Task, std::move(h));
  }
  RowDecl task(std::string name, CommandPrelude prelude, CommandHandler h);
  // The row added under `name`, to declare more of it.
  RowDecl row(std::string name);

  // A state object of type T, created empty in each application made from
  // this catalogue. Several tools may name one type; it is made once.
  template <class T>
  void state() {
    add_state(typeid(T), [](StateRegistry& r) { r.manage(std::make_shared<T>()); });
  }
  // Creates the named state objects, in the order they were first named.
  void create_states(StateRegistry& registry) const;

  // A tool's settings of type T, made by `make` when an application is
  // made from this catalogue (a type not named here reads as its default).
  template <class T>
  void setting(std::function<T()> make) {
    settings_.push_back([make = std::move(make)](SettingsRegistry& r) { r.set(make()); });
  }
  // Gives a new application the settings the tools named.
  void fill_settings(SettingsRegistry& registry) const;

  // Rows added from now on belong to `family` (an area's name).
  void begin_family(std::string family) { family_ = std::move(family); }

  // Exact, byte-for-byte match; null for any other name.
  const CommandRow* find(std::string_view name) const;
  std::vector<std::string> names() const;
  std::size_t size() const { return count_; }

  static constexpr std::size_t kMinName = 8;
  static constexpr std::size_t kMaxName = 23;

 private:
  friend class RowDecl;
  // Rows bucketed by name length, so a lookup compares a handful of names.
  std::vector<CommandRow> by_length_[kMaxName + 1];
  void add_state(const std::type_info& type, std::function<void(StateRegistry&)> make);
  std::size_t count_ = 0;
  std::string family_;
  std::vector<std::pair<std::type_index, std::function<void(StateRegistry&)>>> states_;
  std::vector<std::function<void(SettingsRegistry&)>> settings_;
};

// Filled by the generated registry: every area's rows.
void register_all_commands(Catalogue& c);

}  // namespace vx
