#pragma once
// A streamed child run (ping, traceroute): the child in its manager's slot,
// one reader thread per output pipe, and a watcher that reports a natural end.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "stream/stream_control.hpp"
#include "util/child.hpp"

namespace vx {

// A running child shared by its manager and the run's watcher.
struct ChildSlot {
  std::mutex mutex;
  std::unique_ptr<Child> child;
};

// Prepared at dispatch time so that a stop arriving before the task runs
// still ends the run.
struct PreparedRun {
  RunToken token;
};

// Starts a run for `stream` and returns its token.
RunToken begin_run(StreamControl& stream);

// Takes the child out of the slot, kills and reaps it.
void kill_slot_child(ChildSlot& slot);

// The stop command of a streamed child: no more output is handed on, and
// the child is killed.
void stop_child_run(StreamControl& stream, ChildSlot& slot);

// Handles one line: returns false to stop reading.
using LineHandler = std::function<void(const std::string& line)>;

// Reads fd line by line on the calling thread while the run is live; closes fd.
void stream_output_lines(int fd, const RunToken& token, const LineHandler& on_line);

// Counts the output readers still reading, so the end of a run is reported
// only after its last lines.
struct OutputDrain {
  explicit OutputDrain(int readers) : left(readers) {}
  void reader_done();
  // True once every reader has finished, or false after `limit`.
  bool wait(std::chrono::milliseconds limit);

 private:
  std::mutex mu;
  std::condition_variable cv;
  int left;
};

// Polls the slot every 100 ms; when the child ends by itself, waits for its
// output to be read (`drain`, if given; bounded, as a grandchild may keep a
// pipe open) and calls `on_natural_end` if the run is still current. On a stop
// of a still-current run, kills and reaps the child. A superseded watcher
// leaves the slot alone.
void watch_child(std::shared_ptr<ChildSlot> slot, RunToken token, std::function<void()> on_natural_end,
                 std::shared_ptr<OutputDrain> drain = nullptr);

struct ChildRunSpec {
  std::vector<std::string> argv;
  std::string start_error_prefix;  // "Failed to start ping: "
  LineHandler on_stdout;
  LineHandler on_stderr;  // empty: stderr is not piped to a reader
  std::function<void()> on_natural_end;
};

// The common body of start_ping / start_traceroute after the host check:
// kills the previous child, starts the new one, starts readers and watcher.
// A run already stopped or superseded before this point starts nothing.
// Throws CommandError on failure.
void start_child_run(std::shared_ptr<ChildSlot> slot, const RunToken& token, const ChildRunSpec& spec);

// A host that would reach a program's argument list as an option.
bool looks_like_option(const std::string& host);

}  // namespace vx
