#pragma once
// The shared asynchronous runtime: an Asio io_context run by worker threads
// (sockets, timers, servers, sessions) and tasks, each on a thread of its
// own so that a command may block on a child, a dialog or a slow peer.
#include <cstddef>
#include <functional>

#include <asio/io_context.hpp>

namespace vx {

class Runtime {
 public:
  static Runtime& get();
  // Starts fn as a task; never blocks the caller.
  void spawn(std::function<void()> fn);
  // The shared event loop for asynchronous sockets and timers.
  asio::io_context& io();
  std::size_t tasks_in_flight() const;
  // Blocks until no task runs (used when the command host shuts down).
  void wait_idle();

 private:
  Runtime();
  struct Impl;
  Impl* impl_;
};

}  // namespace vx
