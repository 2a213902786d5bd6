#include "core/lookup_loop.hpp"

#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "core/runtime.hpp"

namespace vx {

struct LookupLoop::Impl {
  // One thread runs it; Asio keeps its locks all the same, which post and
  // at from other threads rely on.
  asio::io_context io{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep{io.get_executor()};
  std::atomic<std::thread::id> thread{};
  std::promise<void> ended;

  // Timers that have neither fired nor been cancelled: a timer runs only
  // when it is still here, so a cancel from any thread wins over an expiry
  // Asio has already queued.
  std::mutex mu;
  std::unordered_map<TimerId, std::shared_ptr<asio::steady_timer>> timers;
  TimerId next_id = 1;

  void run() {
    thread = std::this_thread::get_id();
    for (;;) {
      try {
        io.run();
        break;
      } catch (const std::exception& e) {
        // Callbacks that answer a call catch their own failures and answer
        // with them; one that still escapes is a fault to see, and must not
        // end the loop every lookup needs.
        std::fprintf(stderr, "vextorin: a lookup loop callback failed: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "vextorin: a lookup loop callback failed\n");
      }
    }
    ended.set_value();
  }
};

LookupLoop::LookupLoop() : impl_(new Impl()) {
  try {
    // The reactor (its epoll, event and timer descriptors) is made here, on
    // the caller's thread, where a failure (no descriptors left) reaches
    // the caller, rather than inside the first callback that needs it.
    asio::steady_timer first(impl_->io);
    Runtime::get().spawn_resident([impl = impl_] { impl->run(); });
  } catch (...) {
    delete impl_;
    throw;
  }
}

LookupLoop::~LookupLoop() {
  auto ended = impl_->ended.get_future();
  impl_->keep.reset();
  impl_->io.stop();
  ended.wait();
  {
    // Timers hold their callbacks until the context drops them.
    std::lock_guard lk(impl_->mu);
    impl_->timers.clear();
  }
  delete impl_;
}

LookupLoop& LookupLoop::get() {
  // Lives until the process ends, like the runtime.
  static LookupLoop* loop = new LookupLoop();
  return *loop;
}

void LookupLoop::post(std::function<void()> fn) { asio::post(impl_->io, std::move(fn)); }

LookupLoop::TimerId LookupLoop::at(Clock::time_point when, std::function<void()> fn) {
  auto timer = std::make_shared<asio::steady_timer>(impl_->io, when);
  TimerId id;
  {
    std::lock_guard lk(impl_->mu);
    id = impl_->next_id++;
    impl_->timers.emplace(id, timer);
  }
  // No other thread touches this timer before its wait is set: cancel only
  // takes it out of the table, and the loop only stops it on its own thread.
  timer->async_wait([impl = impl_, id, timer, fn = std::move(fn)](const std::error_code&) {
    {
      std::lock_guard lk(impl->mu);
      if (impl->timers.erase(id) == 0) return;  // cancelled
    }
    fn();
  });
  return id;
}

void LookupLoop::cancel(TimerId id) {
  std::shared_ptr<asio::steady_timer> timer;
  {
    std::lock_guard lk(impl_->mu);
    auto it = impl_->timers.find(id);
    if (it == impl_->timers.end()) return;
    timer = std::move(it->second);
    impl_->timers.erase(it);
  }
  // Its callback (and what it holds) is let go now rather than at expiry.
  if (on_loop())
    timer->cancel();
  else
    asio::post(impl_->io, [timer] { timer->cancel(); });
}

bool LookupLoop::on_loop() const { return impl_->thread.load() == std::this_thread::get_id(); }

asio::io_context& LookupLoop::context() { return impl_->io; }

}  // namespace vx
