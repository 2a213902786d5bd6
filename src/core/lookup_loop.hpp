#pragma once
// The lookups' own event loop: one Asio io_context on a resident thread that
// waits on sockets and timers for every lookup in flight, so a lookup that
// waits on the network holds no thread, and work posted here (the start of
// a call's lookup) never runs on the caller's thread (the window's main
// thread among them). It sleeps in the kernel when nothing is due.
// Callbacks run on the loop's thread one at a time and must not block:
// answers to callers and work that takes time of its own (parsing a file)
// go to a pool. A callback that works for a call catches its own failures
// and answers the call with them.
#include <chrono>
#include <cstdint>
#include <functional>

namespace asio {
class io_context;
}

namespace vx {

class LookupLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using TimerId = std::uint64_t;

  // The one loop of the process, started on first use, never torn down;
  // throws (and is tried again by the next use) when it cannot be made.
  static LookupLoop& get();

  // A loop of its own, on a thread of its own until it is destroyed; work
  // still queued or waiting then is dropped without running. Not to be
  // destroyed from its own thread.
  LookupLoop();
  ~LookupLoop();
  LookupLoop(const LookupLoop&) = delete;
  LookupLoop& operator=(const LookupLoop&) = delete;

  // Runs `fn` on the loop's thread, soon, in the order posted.
  void post(std::function<void()> fn);
  // Runs `fn` on the loop's thread once `when` has come, unless cancelled.
  TimerId at(Clock::time_point when, std::function<void()> fn);
  // Drops a timer: once this returns, its callback never runs (it may have
  // run already). From any thread.
  void cancel(TimerId id);

  // Whether the caller runs on the loop's thread.
  bool on_loop() const;

  // The loop's context, for sockets and timers of the loop's own exchanges.
  asio::io_context& context();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace vx
