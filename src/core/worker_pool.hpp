#pragma once
// A bounded pool of reused threads. A job starts at once on an idle worker,
// or on a new one while fewer than `max` exist; past that it waits in line.
// Workers above `warm` leave after `linger` without work. With a family cap,
// no family of jobs holds more than that many workers: the rest of a flood
// waits in its family's own line, and other families still find a worker.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace vx {

class WorkerPool {
 public:
  // With `spin`, a worker that finished a job stays awake that long for the
  // next one (one such worker at a time), giving way to other ready work.
  WorkerPool(std::size_t warm, std::size_t max, std::chrono::milliseconds linger, std::size_t family_cap = 0,
             std::chrono::microseconds spin = std::chrono::microseconds{0});
  // Workers finish the queued jobs, then leave; does not wait for them.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> job);
  // As post, counted against `family`'s cap.
  void post(const std::string& family, std::function<void()> job);

  std::size_t threads() const;  // workers alive
  std::size_t pending() const;  // jobs queued or running
  // Blocks until no job is queued or running.
  void wait_idle() const;

 private:
  struct State;
  static void work_loop(std::shared_ptr<State> s);
  // Starts a worker when the queue needs one; true when a waiting one is to
  // be woken instead (once the lock is let go).
  bool start_worker_locked();
  std::shared_ptr<State> state_;
};

}  // namespace vx
