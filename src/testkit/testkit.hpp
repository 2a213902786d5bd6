#pragma once
// Test helpers: an application whose events are recorded, and a synchronous
// way to call a command through the real dispatcher.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "core/catalogue.hpp"
#include "core/dispatcher.hpp"
#include "util/json.hpp"

namespace vx::testkit {

struct RecordedEvent {
  std::string name;
  Json payload;
};

class RecordingSink : public EventSink {
 public:
  bool deliver(const std::string& name, const std::string& payload) override;
  std::vector<RecordedEvent> events() const;
  std::vector<RecordedEvent> events(const std::string& name) const;
  std::size_t count(const std::string& name) const;
  // Waits until pred holds over the recorded events, or the timeout passes.
  bool wait_until(const std::function<bool(const std::vector<RecordedEvent>&)>& pred,
                  std::chrono::milliseconds timeout) const;
  bool wait_for_count(const std::string& name, std::size_t n, std::chrono::milliseconds timeout) const;
  void clear();

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<RecordedEvent> events_;
};

// An application with every area's commands and a recording sink.
class Harness {
 public:
  // `register_fn` adds the commands under test (register_all_commands for
  // every area, linking vx_commands).
  // The application's data folder is a fresh temporary one, removed with
  // the harness: no test reads or writes the user's own.
  explicit Harness(std::function<void(Catalogue&)> register_fn);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;
  // Calls `name` with `payload` (JSON text, duplicate keys detected) and
  // waits for the answer (at most `timeout`).
  Answer call(const std::string& name, const std::string& payload = "{}",
              std::chrono::milliseconds timeout = std::chrono::seconds(30));
  Answer call_json(const std::string& name, const Json& payload,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Sends without waiting; the answer goes to `on_answer`.
  void call_async(const std::string& name, const std::string& payload, std::function<void(Answer)> on_answer);
  // Gives this application's tools `value` as their settings of its type
  // (limits, clocks, factories, endpoints); work started from then on reads
  // it.
  template <class T>
  void set(T value) {
    app->settings().set(std::move(value));
  }

  AppHandle app;
  std::shared_ptr<RecordingSink> sink;
  Catalogue catalogue;
  std::unique_ptr<Dispatcher> dispatcher;

 private:
  std::string data_root_;
};

// Writes an executable script (for fake programs on PATH).
void write_script(const std::string& path, const std::string& body);
// A fresh temporary directory, removed by the caller.
std::string make_temp_dir(const std::string& prefix = "vx-test");
// A file of the source tree or of the build tree, from a path relative to
// its top ("src/dns/tests/spoof_server.py", "bin"). The trees' locations are
// known to testkit alone, so no test's code depends on how long they are.
std::string source_path(const std::string& relative);
std::string binary_path(const std::string& relative);
// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::filesystem::path& path);
// Polls `pred` until it holds or `limit` has passed; whether it held. For a
// state that settles by itself (a process reaped, a file written), in place
// of a fixed sleep followed by a check.
bool eventually(const std::function<bool()>& pred,
                std::chrono::milliseconds limit = std::chrono::seconds(10));

// After a stop: the stopped run says nothing more. Starts a run that emits
// one event (`output`) and ends by itself, then checks that its `stopped`
// event is the only one there is, right after that output. Payloads that
// name their run are compared without it, and must name the started run.
::testing::AssertionResult next_run_ends_alone(Harness& h, const std::string& start,
                                               const std::string& payload, const Json& output,
                                               const std::string& stopped);

// A steady clock that moves only when the test moves it. Counts its reads,
// so a test can tell the code has looked at it since a given moment.
class SteppedClock {
 public:
  std::chrono::steady_clock::time_point now();
  // Moves the clock and marks the moment.
  void advance(std::chrono::nanoseconds d) {
    added_ += d.count();
    mark();
  }
  void mark();
  // Waits until the code has read the clock `n` times since the last mark
  // (or since it was made); whether it did.
  bool wait_read(std::size_t n = 1);

 private:
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::atomic<std::int64_t> added_{0};
  std::mutex mu_;
  std::condition_variable read_;
  std::size_t reads_ = 0;
  std::size_t marked_ = 0;
};

// The processes this one has started and not yet reaped (zombies included),
// from every thread. Empty once every child has ended and been waited for.
std::vector<int> child_processes();

}  // namespace vx::testkit
