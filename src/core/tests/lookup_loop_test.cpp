#include "core/lookup_loop.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <ctime>

#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace vx;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Runs `fn` on the loop and waits for it.
template <class Fn>
void on(LookupLoop& loop, Fn fn) {
  std::promise<void> done;
  loop.post([&] {
    fn();
    done.set_value();
  });
  done.get_future().wait();
}

double cpu_seconds(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

TEST(LookupLoop, TimersRunInTimeOrderNotBefore) {
  LookupLoop loop;
  std::mutex mu;
  std::vector<int> order;
  std::promise<void> last;
  auto t0 = Clock::now();
  std::vector<Clock::time_point> ran(3);
  auto mark = [&](int i) {
    std::lock_guard lk(mu);
    ran[i] = Clock::now();
    order.push_back(i);
  };
  loop.at(t0 + 60ms, [&] {
    mark(2);
    last.set_value();
  });
  loop.at(t0 + 20ms, [&] { mark(0); });
  loop.at(t0 + 40ms, [&] { mark(1); });
  last.get_future().wait();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (int i = 0; i < 3; ++i) EXPECT_GE(ran[i], t0 + (i + 1) * 20ms) << i;
  EXPECT_TRUE(loop.on_loop() == false);
  bool inside = false;
  on(loop, [&] { inside = loop.on_loop(); });
  EXPECT_TRUE(inside);
}

// A timer cancelled by the callback of another that came due with it, and
// one cancelled from another thread, never run.
TEST(LookupLoop, CancelledTimerNeverRuns) {
  LookupLoop loop;
  std::atomic<bool> ran_b{false}, ran_c{false};
  const auto due = Clock::now() + 5ms;
  LookupLoop::TimerId b = 0;
  std::promise<void> held;
  // The loop is kept busy until both are due, so they are ready together.
  loop.post([&] {
    held.get_future().wait();
    std::this_thread::sleep_until(due + 5ms);
  });
  loop.at(due, [&] { loop.cancel(b); });
  b = loop.at(due, [&] { ran_b = true; });
  auto c = loop.at(due, [&] { ran_c = true; });
  loop.cancel(c);
  held.set_value();
  // Whatever was due with them has run once a timer due later has.
  std::promise<void> after;
  loop.at(due + 1ms, [&] { after.set_value(); });
  after.get_future().wait();
  on(loop, [] {});
  EXPECT_FALSE(ran_b);
  EXPECT_FALSE(ran_c);
  loop.cancel(b);  // twice, and after the fact: nothing
}

// The loop sleeps between posts: a post a millisecond for a second costs
// its thread well under a tenth of a core (it spun at a quarter of one).
TEST(LookupLoop, PostStormCostsLittleCpu) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's own bookkeeping on every post is what such a run would measure.
  GTEST_SKIP() << "CPU figures under the address sanitizer say nothing of the loop";
#endif
  LookupLoop loop;
  clockid_t clock{};
  on(loop, [&] { ASSERT_EQ(::pthread_getcpuclockid(::pthread_self(), &clock), 0); });
  std::atomic<int> runs{0};
  const double cpu0 = cpu_seconds(clock);
  const auto t0 = Clock::now();
  auto next = t0;
  while (Clock::now() - t0 < 1s) {
    next += 1ms;
    std::this_thread::sleep_until(next);
    loop.post([&] { ++runs; });
  }
  on(loop, [] {});
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double share = (cpu_seconds(clock) - cpu0) / wall;
  std::printf("a post a millisecond: %d posts, %.2f %% of a core\n", runs.load(), share * 100);
  EXPECT_LT(share, 0.10);
}

// Destroying a loop ends its thread; what it still held (a far timer and
// its callback's captures) is dropped without running.
TEST(LookupLoop, ShutdownDropsWaitingWork) {
  auto loop = std::make_unique<LookupLoop>();
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  std::atomic<bool> ran{false};
  loop->at(Clock::now() + 1h, [held, &ran] { ran = true; });
  auto cancelled = loop->at(Clock::now() + 1h, [held, &ran] { ran = true; });
  loop->cancel(cancelled);
  held.reset();
  on(*loop, [] {});
  EXPECT_FALSE(watch.expired());  // the far timer still holds it
  loop.reset();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(watch.expired());
}
