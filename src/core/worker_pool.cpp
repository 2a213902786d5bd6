#include "core/worker_pool.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace vx {

namespace {
// Jobs answer their own failures; one that escapes is a fault of the
// program. It goes where the program's faults go, and the worker stays.
void report_escaped_failure(const char* what) {
  std::fprintf(stderr, "vextorin: a background task failed: %s\n", what ? what : "unknown error");
}

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A spinning worker that has not looked for this long lost its processor
// to other work: a job is not left to it.
constexpr std::int64_t kStaleBeatNs = 20'000;

}  // namespace

struct WorkerPool::State {
  struct Family {
    std::size_t admitted = 0;  // queued or running in the shared line
    std::deque<std::function<void()>> held;
  };
  struct Job {
    std::function<void()> fn;
    Family* family = nullptr;
  };
  std::size_t warm, max, family_cap = 0;
  std::chrono::milliseconds linger;
  std::chrono::microseconds spin{0};
  mutable std::mutex mu;
  std::condition_variable work;
  mutable std::condition_variable idle;
  std::deque<Job> queue;
  std::map<std::string, Family> families;  // never erased: a handful of names
  std::size_t held = 0;
  std::size_t threads = 0, waiting = 0, running = 0;
  std::size_t spinning = 0;            // 0 or 1: a worker that just finished, watching `queued`
  std::atomic<std::size_t> queued{0};  // queue.size(), for the spinning worker
  std::atomic<std::int64_t> beat{0};   // when the spinning worker last looked, steady ns
  bool closing = false;
};

void WorkerPool::work_loop(std::shared_ptr<State> s) {
  std::unique_lock lk(s->mu);
  for (bool ran = false;; ran = true) {
    // Calls often come in a row: one worker that just finished stays awake a
    // moment for the next job, which then starts without a wake-up.
    if (ran && s->queue.empty() && !s->closing && s->spinning == 0 && s->spin.count() > 0) {
      ++s->spinning;
      s->beat.store(now_ns(), std::memory_order_relaxed);
      lk.unlock();
      const std::int64_t until = now_ns() + std::chrono::nanoseconds(s->spin).count();
      for (std::int64_t now = now_ns(); s->queued.load(std::memory_order_acquire) == 0 && now < until;
           now = now_ns()) {
        s->beat.store(now, std::memory_order_relaxed);
        // Yielding, not pausing: other work ready on this processor runs
        // first, and the beat then goes stale.
        std::this_thread::yield();
      }
      lk.lock();
      --s->spinning;
    }
    while (s->queue.empty() && !s->closing) {
      ++s->waiting;
      bool woke = true;
      if (s->threads > s->warm)
        woke = s->work.wait_for(lk, s->linger, [&] { return !s->queue.empty() || s->closing; });
      else
        s->work.wait(lk, [&] { return !s->queue.empty() || s->closing; });
      --s->waiting;
      // Others may have left meanwhile; the warm ones stay.
      if (!woke && s->threads > s->warm) {
        --s->threads;
        return;
      }
    }
    if (s->queue.empty()) {  // closing
      --s->threads;
      return;
    }
    auto job = std::move(s->queue.front());
    s->queue.pop_front();
    s->queued.store(s->queue.size(), std::memory_order_release);
    ++s->running;
    lk.unlock();
    try {
      job.fn();
    } catch (const std::exception& e) {
      report_escaped_failure(e.what());
    } catch (...) {
      report_escaped_failure(nullptr);
    }
    job.fn = nullptr;  // captures die outside the lock
    lk.lock();
    --s->running;
    if (State::Family* f = job.family) {
      // The family's next job takes the place this one leaves.
      if (f->held.empty()) {
        --f->admitted;
      } else {
        s->queue.push_back({std::move(f->held.front()), f});
        s->queued.store(s->queue.size(), std::memory_order_release);
        f->held.pop_front();
        --s->held;
      }
    }
    if (s->running == 0 && s->queue.empty()) s->idle.notify_all();
  }
}

WorkerPool::WorkerPool(std::size_t warm, std::size_t max, std::chrono::milliseconds linger,
                       std::size_t family_cap, std::chrono::microseconds spin)
    : state_(std::make_shared<State>()) {
  state_->family_cap = family_cap;
  state_->spin = spin;
  state_->max = max < 1 ? 1 : max;
  state_->warm = warm > state_->max ? state_->max : warm;
  state_->linger = linger;
}

WorkerPool::~WorkerPool() {
  std::lock_guard lk(state_->mu);
  state_->closing = true;
  state_->work.notify_all();
}

void WorkerPool::post(std::function<void()> job) {
  auto& s = *state_;
  std::unique_lock lk(s.mu);
  s.queue.push_back({std::move(job), nullptr});
  s.queued.store(s.queue.size(), std::memory_order_release);
  if (start_worker_locked()) {
    lk.unlock();
    s.work.notify_one();
  }
}

void WorkerPool::post(const std::string& family, std::function<void()> job) {
  auto& s = *state_;
  std::unique_lock lk(s.mu);
  State::Family* f = nullptr;
  if (s.family_cap != 0) {
    f = &s.families[family];
    if (f->admitted >= s.family_cap) {
      f->held.push_back(std::move(job));
      ++s.held;
      return;
    }
    ++f->admitted;
  }
  s.queue.push_back({std::move(job), f});
  s.queued.store(s.queue.size(), std::memory_order_release);
  if (start_worker_locked()) {
    lk.unlock();
    s.work.notify_one();
  }
}

bool WorkerPool::start_worker_locked() {
  auto& s = *state_;
  // Every queued job needs a waiting worker of its own; otherwise start one.
  // The waiting one is woken after the lock is let go, so it does not wake
  // only to wait for the lock.
  bool awake = s.spinning > 0 && now_ns() - s.beat.load(std::memory_order_relaxed) < kStaleBeatNs;
  if (awake && s.queue.size() <= s.spinning) return false;  // the awake one takes it
  if (s.queue.size() <= (awake ? s.spinning : 0) + s.waiting) return true;
  if (s.threads < s.max) {
    try {
      std::thread(work_loop, state_).detach();
      ++s.threads;
    } catch (const std::system_error&) {
      // No thread to be had now: the job waits for a busy worker.
    }
  }
  return false;
}

std::size_t WorkerPool::threads() const {
  std::lock_guard lk(state_->mu);
  return state_->threads;
}

std::size_t WorkerPool::pending() const {
  std::lock_guard lk(state_->mu);
  return state_->queue.size() + state_->held + state_->running;
}

void WorkerPool::wait_idle() const {
  std::unique_lock lk(state_->mu);
  state_->idle.wait(lk, [this] { return state_->queue.empty() && state_->running == 0; });
}

}  // namespace vx
