#include "core/lookup_loop.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/runtime.hpp"
#include "util/deadline.hpp"

namespace vx {

using namespace std::chrono_literals;

// How long the loop stays awake after work, for the next lookup.
constexpr auto kAwake = 200us;

struct LookupLoop::Impl {
  int ep = -1, wake = -1;
  std::atomic<std::thread::id> thread{};

  std::mutex mu;
  std::deque<std::function<void()>> posted;
  std::multimap<Clock::time_point, std::pair<TimerId, std::function<void()>>> timers;
  std::unordered_map<TimerId, decltype(timers)::iterator> by_id;
  TimerId next_id = 1;
  bool sleeping = false;  // the loop waits longer than a glance

  // Touched on the loop's thread only.
  std::unordered_map<int, std::shared_ptr<std::function<void(std::uint32_t)>>> watched;

  // Wakes the loop when it waits (called with `mu` held).
  void nudge() {
    if (!sleeping) return;
    sleeping = false;
    std::uint64_t one = 1;
    (void)!::write(wake, &one, sizeof one);
  }

  void run() {
    thread = std::this_thread::get_id();
    std::vector<epoll_event> ready(64);
    auto awake_until = Clock::time_point{};
    for (;;) {
      int wait = -1;
      {
        std::lock_guard lk(mu);
        if (!posted.empty())
          wait = 0;
        else if (!timers.empty())
          wait = poll_ms_until(timers.begin()->first);
        // Lookups in a row (a page's bulk questions) find the loop that
        // answered the last one still awake: no wake-up between them.
        if (wait != 0 && Clock::now() < awake_until) wait = 0;
        sleeping = wait != 0;
      }
      int n = ::epoll_wait(ep, ready.data(), static_cast<int>(ready.size()), wait);
      bool worked = false;
      for (int i = 0; i < n; ++i) {
        int fd = ready[i].data.fd;
        if (fd == wake) {
          std::uint64_t v;
          (void)!::read(wake, &v, sizeof v);
          continue;
        }
        // Held while it runs: the callback may unwatch itself.
        auto it = watched.find(fd);
        if (it == watched.end()) continue;
        auto fn = it->second;
        (*fn)(ready[i].events);
        worked = true;
      }
      worked = run_due() || worked;
      if (worked)
        awake_until = Clock::now() + kAwake;
      else if (wait == 0)
        std::this_thread::yield();  // awake, giving way to any other ready work
    }
  }

  // Whether anything ran.
  bool run_due() {
    std::vector<std::function<void()>> due;
    {
      std::lock_guard lk(mu);
      while (!posted.empty()) {
        due.push_back(std::move(posted.front()));
        posted.pop_front();
      }
      auto now = Clock::now();
      while (!timers.empty() && timers.begin()->first <= now) {
        auto first = timers.begin();
        by_id.erase(first->second.first);
        due.push_back(std::move(first->second.second));
        timers.erase(first);
      }
    }
    for (auto& fn : due) fn();
    return !due.empty();
  }
};

LookupLoop::LookupLoop() : impl_(new Impl()) {
  impl_->ep = ::epoll_create1(EPOLL_CLOEXEC);
  impl_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = impl_->wake;
  if (impl_->ep < 0 || impl_->wake < 0 || ::epoll_ctl(impl_->ep, EPOLL_CTL_ADD, impl_->wake, &ev) != 0) {
    std::perror("lookup loop");
    std::abort();
  }
  Runtime::get().spawn_resident([impl = impl_] { impl->run(); });
}

LookupLoop& LookupLoop::get() {
  // Lives until the process ends, like the runtime.
  static LookupLoop* loop = new LookupLoop();
  return *loop;
}

void LookupLoop::post(std::function<void()> fn) {
  std::lock_guard lk(impl_->mu);
  impl_->posted.push_back(std::move(fn));
  impl_->nudge();
}

LookupLoop::TimerId LookupLoop::at(Clock::time_point when, std::function<void()> fn) {
  std::lock_guard lk(impl_->mu);
  TimerId id = impl_->next_id++;
  auto it = impl_->timers.emplace(when, std::make_pair(id, std::move(fn)));
  impl_->by_id.emplace(id, it);
  // Only a new earliest timer shortens the loop's wait.
  if (it == impl_->timers.begin()) impl_->nudge();
  return id;
}

void LookupLoop::cancel(TimerId id) {
  std::lock_guard lk(impl_->mu);
  auto it = impl_->by_id.find(id);
  if (it == impl_->by_id.end()) return;
  impl_->timers.erase(it->second);
  impl_->by_id.erase(it);
}

bool LookupLoop::watch(int fd, std::uint32_t events, std::function<void(std::uint32_t)> fn) {
  epoll_event ev{};
  ev.events = events;
  ev.data.fd = fd;
  if (::epoll_ctl(impl_->ep, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
  impl_->watched[fd] = std::make_shared<std::function<void(std::uint32_t)>>(std::move(fn));
  return true;
}

void LookupLoop::unwatch(int fd) {
  if (impl_->watched.erase(fd) == 0) return;
  (void)::epoll_ctl(impl_->ep, EPOLL_CTL_DEL, fd, nullptr);
}

bool LookupLoop::on_loop() const { return impl_->thread.load() == std::this_thread::get_id(); }

}  // namespace vx
