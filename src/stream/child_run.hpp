#pragma once
// A streamed child run (ping, traceroute): the child in its manager's slot,
// a reader per output pipe, and a watcher that reports a natural end, all
// on the runtime's long pool.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stream/stream_control.hpp"
#include "util/child.hpp"
#include "util/result.hpp"

namespace vx {

// A running child shared by its manager and the run's watcher.
struct ChildSlot {
  std::mutex mutex;
  std::unique_ptr<Child> child;
  std::uint64_t run_id = 0;  // the run that started `child`
  bool interrupted = false;  // `child` has been told to end (a stop came)
};

// Prepared at dispatch time so that a stop arriving before the task runs
// still ends the run.
struct PreparedRun {
  RunToken token;
};

// Starts a run for `stream` and returns its token.
RunToken begin_run(StreamControl& stream);

// The stop command of a streamed child: no more output is handed on, and
// the child is killed. Answers the run it stopped; the caller tells its end
// when `claim_end` on it succeeds (the child's watcher may have told it).
StoppedRun stop_child_run(StreamControl& stream, ChildSlot& slot);

// What an interrupting stop found.
enum class Interrupted {
  child,     // the child was signalled or has ended: its end is reported as usual
  no_child,  // a run was live with no child to tell its end: the caller tells it
  idle,      // nothing was live, or its end was told already
};

struct InterruptResult {
  Interrupted what = Interrupted::idle;
  std::uint64_t run = 0;  // the run it met, for `no_child`
};

// The stop command of a child that sums up its run when interrupted (ping
// prints its statistics on SIGINT): sends `sig` and lets the run go on to
// its end, so its last lines are read and its end is reported as usual; a
// child still running after `grace` is killed. Without a running child the
// run is stopped as by stop_child_run.
InterruptResult interrupt_child_run(StreamControl& stream, const std::shared_ptr<ChildSlot>& slot, int sig,
                                    std::chrono::milliseconds grace);

// Handles one line of a child's output.
using LineHandler = std::function<void(const std::string& line)>;

struct ChildRunSpec {
  std::vector<std::string> argv;
  std::string path = kDefaultProgramPath;  // where argv[0] is looked up
  std::string start_error_prefix;          // "Failed to start ping: "
  LineHandler on_stdout;
  LineHandler on_stderr;  // empty: stderr is not piped to a reader
  // Both outputs on one pseudo-terminal, read by on_stdout: for a program
  // that would hold its lines back on a pipe.
  bool terminal = false;
  // Called once, when the child ended by itself and the run is current and
  // its end not told yet.
  std::function<void()> on_natural_end;
};

// The common body of start_ping / start_traceroute after the host check:
// kills the previous child, starts the new one, starts readers and watcher.
// A run already stopped or superseded before this point starts nothing.
// Fails with the text the start command shows.
Result<void> start_child_run(std::shared_ptr<ChildSlot> slot, const RunToken& token,
                             const ChildRunSpec& spec);

// A host that would reach a program's argument list as an option.
bool looks_like_option(const std::string& host);

}  // namespace vx
