#pragma once
// The shared runtime: two bounded pools of reused threads. Tasks (a task
// command's work, short or not) run on one; work that lasts as long as a
// session, a receiver or a server runs on the other, so it never holds the
// threads calls are waiting for.
#include <cstddef>
#include <functional>
#include <string>

namespace vx {

class Runtime {
 public:
  static Runtime& get();
  // Starts fn as a task; never blocks the caller. A family (the area a
  // command comes from) holds at most kMaxFamilyThreads task threads, so a
  // flood of slow calls of one kind cannot starve the others.
  void spawn(std::function<void()> fn);
  void spawn(const std::string& family, std::function<void()> fn);
  // Starts fn on the pool for long-lived loops; never blocks the caller.
  void spawn_long(std::function<void()> fn);
  std::size_t tasks_in_flight() const;
  // Blocks until no task runs (used when the command host shuts down).
  void wait_idle();

  // Upper bounds on the threads of each pool.
  static constexpr std::size_t kMaxTaskThreads = 128;
  static constexpr std::size_t kMaxLongThreads = 128;
  static constexpr std::size_t kMaxFamilyThreads = kMaxTaskThreads / 4;

 private:
  Runtime();
  struct Impl;
  Impl* impl_;
};

}  // namespace vx
