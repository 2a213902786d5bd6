#pragma once
// Test helpers for integration tests: the headless command host as a child
// (optionally inside a network namespace) and small network-namespace tools.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/call.hpp"
#include "testkit/testkit.hpp"
#include "util/child.hpp"

namespace vx::testkit {

// Runs a shell line (tests only); returns the capture.
CaptureResult sh(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(30));
// Runs a shell line and fails the current test when it does not succeed.
void must(const std::string& line);
// Starts a test peer (a daemon, a fake server); null, with the current test
// failed by the reason, when it cannot start.
std::unique_ptr<Child> start(const std::vector<std::string>& argv, const SpawnOptions& opts = {});
// True when the process may create network namespaces (root with CAP_SYS_ADMIN).
bool can_use_netns();

// A network namespace made with `ip netns add`, deleted with its processes
// when dropped. Names get a per-process suffix so parallel tests never meet.
class NetNs {
 public:
  explicit NetNs(const std::string& base);
  ~NetNs();
  NetNs(const NetNs&) = delete;
  NetNs& operator=(const NetNs&) = delete;
  const std::string& name() const { return name_; }
  // Runs a shell line inside the namespace.
  CaptureResult run(const std::string& line,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  void must(const std::string& line) const;
  // Prefix for Child::spawn / CmdHost: {"ip", "netns", "exec", name}.
  std::vector<std::string> exec_prefix() const { return {"ip", "netns", "exec", name_}; }

 private:
  std::string name_;
};

// The headless command host as a child process, spoken to over JSON lines.
class CmdHost {
 public:
  // `prefix` runs the host under another program (ip netns exec ...);
  // `env` adds "NAME=value" entries (XDG_DATA_HOME, PATH...). Without an
  // XDG_DATA_HOME of the caller's, the host's data folder is a fresh
  // temporary one, removed with it.
  explicit CmdHost(std::vector<std::string> prefix = {}, std::vector<std::string> env = {});
  ~CmdHost();
  Answer call(const std::string& cmd, const Json& args = Json::object(),
              std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Sends a call and returns its id without waiting.
  std::uint64_t send(const std::string& cmd, const Json& args = Json::object());
  // Sends several calls in one write; their ids in order.
  std::vector<std::uint64_t> send_together(const std::vector<std::pair<std::string, Json>>& calls);
  Answer wait_answer(std::uint64_t id, std::chrono::milliseconds timeout);
  // Where the answer to `id` came among all answers read (from 1); 0 before.
  std::size_t answered_as(std::uint64_t id);
  RecordingSink& events() { return *sink_; }
  pid_t pid() const { return child_ ? child_->pid() : -1; }
  // Closes standard input and waits for the host to exit; its exit status.
  int close_and_wait(std::chrono::milliseconds limit = std::chrono::seconds(30));

 private:
  void reader();
  std::unique_ptr<Child> child_;
  int in_ = -1, out_ = -1;
  std::thread reader_thread_;
  std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::uint64_t, Answer> answers_;
  std::map<std::uint64_t, std::size_t> answer_order_;
  std::uint64_t next_id_ = 1;
  bool closed_ = false;
  std::string data_root_;
};

// A program of this build, from the folder the programs share; the command
// host's path.
std::string built_program(const std::string& name);
std::string cmdhost_path();

// Copies of this build's programs, for tests that run them as another user:
// the checkout may lie under a folder only its owner enters (/root). The
// copies sit in a fresh folder every user can reach, removed with the object.
class ProgramCopies {
 public:
  explicit ProgramCopies(const std::vector<std::string>& names);
  ~ProgramCopies();
  ProgramCopies(const ProgramCopies&) = delete;
  ProgramCopies& operator=(const ProgramCopies&) = delete;
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

}  // namespace vx::testkit
