#include "core/runtime.hpp"

#include <algorithm>
#include <thread>

#include "core/worker_pool.hpp"

namespace vx {

using namespace std::chrono_literals;

// Calls in a row (a page's bulk look-ups) find the worker that finished the
// last one still awake for this long: no wake-up between them. Longer than
// the turn-around of a caller that sends the next call on an answer.
constexpr auto kTaskSpin = 200us;

struct Runtime::Impl {
  // Enough warm workers that a burst of calls starts no thread.
  WorkerPool tasks{std::clamp<std::size_t>(std::thread::hardware_concurrency(), 4, 16), kMaxTaskThreads, 10s,
                   kMaxFamilyThreads, kTaskSpin};
  WorkerPool lasting{0, kMaxLongThreads, 30s};
  WorkerPool resident{0, kMaxResidentThreads, 30s};
};

Runtime::Runtime() : impl_(new Impl()) {}

Runtime& Runtime::get() {
  // Lives until the process ends; nothing of ours runs at exit.
  static Runtime* rt = new Runtime();
  return *rt;
}

void Runtime::spawn(std::function<void()> fn) { impl_->tasks.post(std::move(fn)); }

void Runtime::spawn(const std::string& family, std::function<void()> fn) {
  impl_->tasks.post(family, std::move(fn));
}

void Runtime::spawn_long(std::function<void()> fn) { impl_->lasting.post(std::move(fn)); }

void Runtime::spawn_resident(std::function<void()> fn) { impl_->resident.post(std::move(fn)); }

std::size_t Runtime::tasks_in_flight() const { return impl_->tasks.pending(); }

void Runtime::wait_idle() { impl_->tasks.wait_idle(); }

}  // namespace vx
