#pragma once
// A bounded pool of reused threads. A job starts at once on an idle worker,
// or on a new one while fewer than `max` exist; past that it waits in line.
// Workers above `warm` leave after `linger` without work.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace vx {

class WorkerPool {
 public:
  WorkerPool(std::size_t warm, std::size_t max, std::chrono::milliseconds linger);
  // Workers finish the queued jobs, then leave; does not wait for them.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> job);

  std::size_t threads() const;  // workers alive
  std::size_t pending() const;  // jobs queued or running
  // Blocks until no job is queued or running.
  void wait_idle() const;

 private:
  struct State;
  static void work_loop(std::shared_ptr<State> s);
  std::shared_ptr<State> state_;
};

}  // namespace vx
