#pragma once
// Child processes started with an argument list, never a shell.
//
// Every child: the C locale for its messages, SIGPIPE back to default and signal mask cleared (ours ignores
// SIGPIPE, which would survive exec), killed by the kernel when this process
// dies, no inherited descriptors beyond 0-2, reaped exactly once and never
// signalled after it has been reaped. Waits go through a pidfd, so a kill
// from another thread never waits for a wait in progress.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "util/result.hpp"

namespace vx {

enum class Stdio { Inherit, Null, Pipe };

// The folders looked in when PATH is not set.
inline constexpr const char* kDefaultProgramPath = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";

// Where programs named without a folder are looked up: an application
// setting filled once at start from PATH, never read again as children
// start; tests put their stand-ins first for their own application.
struct ProgramPath {
  std::string folders = kDefaultProgramPath;
};
// PATH (the default list when unset); read once, at start.
ProgramPath program_path_from_environment();

struct SpawnOptions {
  Stdio in = Stdio::Null;
  Stdio out = Stdio::Pipe;
  Stdio err = Stdio::Pipe;
  // Standard output and error on one pseudo-terminal instead (raw, no echo):
  // a program that buffers its output on a pipe writes each line as it
  // prints it. take_stdout() gives the terminal's side; `out` and `err` are
  // not used.
  bool terminal = false;
  // Extra environment entries ("NAME=value"), added to ours. Every child
  // words its messages in the C locale (LC_ALL=C.UTF-8, the desktop's
  // LANGUAGE and LOCPATH dropped): the page words what it shows of them in
  // its own language. An LC_ALL entry here wins.
  std::vector<std::string> env;
  // Where argv[0] is looked up when it has no "/" (the application's
  // ProgramPath where a command starts it).
  std::string path = kDefaultProgramPath;
};

class Child {
 public:
  // Kills and reaps a child still running.
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts argv[0] (looked up in opts.path when it has no "/"). A failure carries
  // the errno of the failed step (exec included).
  static Result<std::unique_ptr<Child>> spawn(const std::vector<std::string>& argv, const SpawnOptions& opts);

  pid_t pid() const { return pid_; }
  // Readable once the child has ended; owned by the Child.
  int pidfd() const { return pidfd_; }
  // Pipe ends, -1 when not piped or already taken; the caller owns what it takes.
  int take_stdin();
  int take_stdout();
  int take_stderr();

  // Non-blocking: nullopt while running; the wait status once ended.
  Result<std::optional<int>> try_wait();
  // Blocks until the child has ended; returns its wait status.
  int wait();
  // As wait(), but nullopt once `deadline` has passed with the child running.
  std::optional<int> wait_until(std::chrono::steady_clock::time_point deadline);
  // Sends SIGKILL (or sig) unless the child has been reaped already; true
  // when a signal was sent.
  bool kill(int sig = 9);
  // Kill and reap; what every owner does when it drops a running child.
  void kill_and_reap();

  bool reaped() const;

 private:
  Child() = default;
  // Waits for the pidfd to turn readable, up to `timeout_ms` (-1: no limit).
  bool ended_within(int timeout_ms) const;
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  mutable std::mutex mu_;
  std::optional<int> status_;
};

// Exit code for a normal exit, nullopt when ended by a signal.
std::optional<int> exit_code_of(int wait_status);

struct CaptureResult {
  int spawn_error = 0;  // errno when the program could not be started
  bool timed_out = false;
  int status = -1;  // wait status when it ended
  std::string out;
  std::string err;
  std::optional<int> exit_code() const { return exit_code_of(status); }
  bool success() const { return !timed_out && spawn_error == 0 && exit_code() == 0; }
};

// Runs a program to its end, collecting both outputs, for at most `limit`;
// argv[0] without a "/" is looked up in `path`. A child still running at
// the limit is killed and reaped.
CaptureResult run_capture(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                          const std::string* input = nullptr, const std::string& path = kDefaultProgramPath);

// Absolute path of a program in `path`, a colon-separated list of folders,
// or empty. Only absolute folders count: an empty or relative entry never
// means the current folder.
std::string find_program_in(const std::string& name, const std::string& path);

}  // namespace vx
