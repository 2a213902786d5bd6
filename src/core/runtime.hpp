#pragma once
// The shared runtime: bounded pools of reused threads. Tasks (a task
// command's work, short or not) run on one; work that lasts as long as a
// session, a receiver or a server runs on the other, so it never holds the
// threads calls are waiting for.
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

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
  // Starts fn on a worker of its own that it keeps for the life of the
  // process (a loop that never returns and must never wait in line).
  void spawn_resident(std::function<void()> fn);
  std::size_t tasks_in_flight() const;
  // Blocks until no task runs (used when the command host shuts down).
  void wait_idle();

  // Upper bounds on the threads of each pool.
  static constexpr std::size_t kMaxTaskThreads = 128;
  static constexpr std::size_t kMaxLongThreads = 128;
  static constexpr std::size_t kMaxFamilyThreads = kMaxTaskThreads / 4;
  static constexpr std::size_t kMaxResidentThreads = 8;

 private:
  Runtime();
  struct Impl;
  Impl* impl_;
};

// Runs fn on the long pool; the future holds its result (or its exception).
template <class Fn>
auto spawn_long_future(Fn fn) -> std::future<std::invoke_result_t<Fn&>> {
  using R = std::invoke_result_t<Fn&>;
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(fn));
  auto fut = task->get_future();
  Runtime::get().spawn_long([task] { (*task)(); });
  return fut;
}

}  // namespace vx
