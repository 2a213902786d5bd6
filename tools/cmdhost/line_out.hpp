#pragma once
// The command host's output: every answer and event line goes through one
// bounded queue that a single writer drains to standard output, so no
// thread that reads input or runs a command ever waits on the reader.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace vx::cmdhost {

class LineOut {
 public:
  // Bytes queued at most; past it a caller waits for room (backpressure),
  // until the host is ending.
  static constexpr std::size_t kQueueBytes = 8u << 20;

  explicit LineOut(int fd = 1) : fd_(fd) {}
  LineOut(const LineOut&) = delete;
  LineOut& operator=(const LineOut&) = delete;

  // Starts the writer on the runtime.
  void start();
  // Queues `text` (whole lines). `once`, when given, is set under the
  // queue's lock and nothing is queued if it already was: a call gets one
  // answer line whichever path answers it first.
  void push(std::string text, bool* once = nullptr);
  // The host is ending: callers no longer wait for room, and a wait_drained
  // that has no deadline returns.
  void ending();
  // Waits until everything queued is written (or the reader is gone), at
  // most until `deadline`; true when drained.
  bool wait_drained(std::chrono::steady_clock::time_point deadline);
  bool wait_drained();

 private:
  void run();
  const int fd_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> queue_;
  std::size_t bytes_ = 0;
  bool writing_ = false;  // the writer holds a batch it has not written yet
  bool ending_ = false;
  bool gone_ = false;  // the reader closed its end: lines are dropped
};

}  // namespace vx::cmdhost
