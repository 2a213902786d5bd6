/*
 * Runs the shared event loop on a few detached threads and each spawned task on a detached thread
 * of its own. The loop threads start at the first call of io(). Tasks are counted under a mutex,
 * and wait_idle sleeps until that count is zero; work on the event loop is not part of it.
 */
#include "lib/runtime.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>

namespace vx {

struct Runtime::Impl {
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
  std::once_flag started;
  mutable std::mutex mu;
  std::condition_variable idle;
  std::size_t running = 0;
};

Runtime::Runtime() : impl_(new Impl()) {}

Runtime& Runtime::get() {
  // Lives until the process ends; nothing of ours runs at exit.
  static Runtime* rt = new Runtime();
  return *rt;
}

asio::io_context& Runtime::io() {
  std::call_once(impl_->started, [this] {
    // Must come before the threads start: without the guard, run() returns as soon as the loop has
    // no work.
    impl_->guard.emplace(impl_->io.get_executor());
    // hardware_concurrency may return 0 when unknown, which becomes 2 here.
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    for (unsigned i = 0; i < n; ++i)
      std::thread([this] {
        for (;;) {
          try {
            impl_->io.run();
            return;
          } catch (...) {
            // A handler threw: keep the loop alive for everyone else.
          }
        }
      }).detach();
  });
  return impl_->io;
}

void Runtime::spawn(std::function<void()> fn) {
  {
    // Counted before the thread exists, so a wait_idle right after spawn cannot miss the task.
    std::lock_guard lk(impl_->mu);
    ++impl_->running;
  }
  std::thread([this, fn = std::move(fn)]() mutable {
    try {
      fn();
    } catch (...) {
    }
    // Destroys what the task captured before the count drops, so it is gone by the time wait_idle
    // returns.
    fn = nullptr;
    std::lock_guard lk(impl_->mu);
    if (--impl_->running == 0) impl_->idle.notify_all();
  }).detach();
}

std::size_t Runtime::tasks_in_flight() const {
  std::lock_guard lk(impl_->mu);
  return impl_->running;
}

void Runtime::wait_idle() {
  std::unique_lock lk(impl_->mu);
  impl_->idle.wait(lk, [this] { return impl_->running == 0; });
}

}  // namespace vx
