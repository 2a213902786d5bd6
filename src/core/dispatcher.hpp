#pragma once
// The one door from the front end to the back end.
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/app.hpp"
#include "core/catalogue.hpp"
#include "util/result.hpp"

namespace vx {

struct StartGate;

class Dispatcher {
 public:
  Dispatcher(AppHandle app, const Catalogue& catalogue);

  // True when the name is a command: the call has been answered (quick) or
  // handed to a task that will answer it. False for any other name; the
  // call is then dropped unanswered.
  bool invoke_handler(CommandCall call) const;

  // invoke_handler, answering "Command {} not found" for unknown names.
  void dispatch(CommandCall call) const;

  const AppHandle& app() const { return app_; }
  const Catalogue& catalogue() const { return catalogue_; }

 private:
  AppHandle app_;
  const Catalogue& catalogue_;
  // Starts of streams not yet answered, and the stops waiting for them.
  std::shared_ptr<StartGate> gate_;
};

std::string command_not_found(std::string_view name);

// The longest a stop waits behind a start of its stream that has not
// answered (a start checks a folder and binds a port: a hung mount is what
// could make it longer). Past it the stop answers in words and runs not.
inline constexpr std::chrono::seconds kStopWaitsForStart{10};

// The repeated members (JSON pointers) of a call's message {"id", "cmd",
// "args"}: refused when a member of the message itself repeats, as readers
// differ on which one counts; otherwise those inside "args" go to
// `call.duplicate_keys`, where the argument readers refuse them.
Result<void> take_duplicate_keys(const std::set<std::string>& found, CommandCall& call);

// An error text with every long text argument of the call that it repeats
// cut to its quoted prefix: an answer never echoes a huge input whole.
std::string quote_args_short(std::string text, const std::optional<Json>& payload);

// Runs a command's code with every failure turned into its error text; the
// text quotes no argument at length.
Answer run_command(const AppHandle& app, const CommandRow& row, const CommandCall& call);

}  // namespace vx
