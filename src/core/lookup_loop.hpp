#pragma once
// The lookups' own event loop: one thread that waits on sockets and timers
// for every lookup in flight, so a lookup that waits on the network holds
// no thread, and work posted here (the start of a call's lookup) never runs
// on the caller's thread (the window's main thread among them). Callbacks
// run on the loop's thread one at a time and must not block.
#include <chrono>
#include <cstdint>
#include <functional>

namespace vx {

class LookupLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using TimerId = std::uint64_t;

  // The one loop of the process, started on first use, never torn down.
  static LookupLoop& get();

  // Runs `fn` on the loop's thread, soon, in the order posted.
  void post(std::function<void()> fn);
  // Runs `fn` on the loop's thread once `when` has come, unless cancelled.
  TimerId at(Clock::time_point when, std::function<void()> fn);
  // Drops a timer that has not fired; nothing when it has.
  void cancel(TimerId id);
  // Calls `fn` with the ready events each time `fd` is ready for `events`
  // (EPOLLIN, EPOLLOUT) until unwatch; the caller keeps `fd` open until
  // then, and takes a readiness that is gone by the time it reads in its
  // stride. On the loop's thread only, as is unwatch. False (with errno)
  // when the descriptor cannot be watched.
  [[nodiscard]] bool watch(int fd, std::uint32_t events, std::function<void(std::uint32_t)> fn);
  // Stops watching `fd`; its callback is not called again.
  void unwatch(int fd);

  // Whether the caller runs on the loop's thread.
  bool on_loop() const;

 private:
  LookupLoop();
  struct Impl;
  Impl* impl_;
};

}  // namespace vx
