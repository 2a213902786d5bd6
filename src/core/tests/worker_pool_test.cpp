#include "core/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "testkit/testkit.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

// Jobs that hold their worker until the gate opens.
struct Gate {
  std::promise<void> open_p;
  std::shared_future<void> opened = open_p.get_future().share();
  std::atomic<int> inside{0};
  std::mutex m;
  std::condition_variable entered;
  std::function<void()> job() {
    return [this] {
      {
        std::lock_guard lk(m);
        ++inside;
      }
      entered.notify_all();
      opened.wait();
    };
  }
  // Whether `n` jobs are inside within `limit`.
  bool wait_inside(int n, std::chrono::seconds limit) {
    std::unique_lock lk(m);
    return entered.wait_for(lk, limit, [&] { return inside >= n; });
  }
  void open() { open_p.set_value(); }
};

}  // namespace

TEST(WorkerPool, ShortJobRunsWhileLongOnesHoldEveryWarmWorker) {
  WorkerPool pool(2, 16, 1s);
  Gate gate;
  for (int i = 0; i < 6; ++i) pool.post(gate.job());
  std::promise<void> quick;
  pool.post([&] { quick.set_value(); });
  EXPECT_EQ(quick.get_future().wait_for(60s), std::future_status::ready);
  // The quick job may finish before the last long one has entered.
  EXPECT_TRUE(gate.wait_inside(6, 60s));
  EXPECT_EQ(gate.inside, 6);
  gate.open();
  pool.wait_idle();
  EXPECT_EQ(pool.pending(), 0u);
}

TEST(WorkerPool, ThreadsStayWithinTheBoundAndQueuedJobsRunLater) {
  WorkerPool pool(0, 3, 1s);
  Gate gate;
  std::atomic<int> done{0};
  for (int i = 0; i < 5; ++i)
    pool.post([&] {
      gate.job()();
      ++done;
    });
  ASSERT_TRUE(testkit::eventually([&] { return gate.inside == 3; }));
  EXPECT_EQ(pool.threads(), 3u);
  EXPECT_EQ(pool.pending(), 5u);
  gate.open();
  pool.wait_idle();
  EXPECT_EQ(done, 5);
  EXPECT_LE(pool.threads(), 3u);
}

TEST(WorkerPool, AThrowingJobIsReportedAndLeavesTheWorkerServing) {
  testing::internal::CaptureStderr();
  {
    WorkerPool pool(1, 1, 1s);
    pool.post([] { throw std::runtime_error("boom"); });
    std::promise<void> next;
    pool.post([&] { next.set_value(); });
    EXPECT_EQ(next.get_future().wait_for(60s), std::future_status::ready);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vextorin: a background task failed: boom\n");
}

TEST(WorkerPool, ExtraWorkersLeaveWhenIdleAndWarmOnesStay) {
  WorkerPool pool(1, 4, 20ms);
  Gate gate;
  for (int i = 0; i < 4; ++i) pool.post(gate.job());
  ASSERT_TRUE(testkit::eventually([&] { return gate.inside == 4; }));
  EXPECT_EQ(pool.threads(), 4u);
  gate.open();
  pool.wait_idle();
  EXPECT_TRUE(testkit::eventually([&] { return pool.threads() == 1; }));
  // The warm worker still serves.
  std::promise<void> again;
  pool.post([&] { again.set_value(); });
  EXPECT_EQ(again.get_future().wait_for(60s), std::future_status::ready);
}

TEST(WorkerPool, ClosingRunsWhatIsQueued) {
  std::atomic<int> ran{0};
  Gate gate;
  {
    WorkerPool pool(0, 1, 1s);
    pool.post(gate.job());
    for (int i = 0; i < 3; ++i) pool.post([&] { ++ran; });
  }
  gate.open();
  EXPECT_TRUE(testkit::eventually([&] { return ran == 3; }));
}

// A family at its cap waits in its own line: another family's job still gets
// a worker, and the held jobs all run once the first ones finish.
TEST(WorkerPool, FamilyCapLeavesWorkersForOtherFamilies) {
  WorkerPool pool(0, 4, 1s, 2);
  Gate gate;
  for (int i = 0; i < 6; ++i) pool.post("dns", gate.job());
  std::promise<void> vault;
  pool.post("vault", [&] { vault.set_value(); });
  EXPECT_EQ(vault.get_future().wait_for(60s), std::future_status::ready);
  // The vault job may still be leaving its worker.
  EXPECT_TRUE(testkit::eventually([&] { return pool.pending() == 6u; }));
  EXPECT_EQ(gate.inside, 2);
  gate.open();
  pool.wait_idle();
  EXPECT_EQ(gate.inside, 6);
  EXPECT_EQ(pool.pending(), 0u);
}

// A worker that finished stays awake a moment for the next job. Jobs sent
// one after another, with gaps inside and past that moment, all run; so
// does a second job that comes while the awake worker takes the first.
TEST(WorkerPool, JobsInARowAroundTheSpinAllRun) {
  WorkerPool pool(1, 4, 1s, 0, 200us);
  for (int i = 0; i < 1000; ++i) {
    std::promise<void> done;
    pool.post([&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(60s), std::future_status::ready) << i;
    if (i % 4 == 3) std::this_thread::sleep_for(std::chrono::microseconds(50 * (i % 7)));
  }
  for (int i = 0; i < 50; ++i) {
    std::promise<void> first;
    pool.post([&] { first.set_value(); });
    first.get_future().wait();
    Gate gate;
    std::promise<void> second;
    pool.post(gate.job());
    pool.post([&] { second.set_value(); });
    ASSERT_EQ(second.get_future().wait_for(60s), std::future_status::ready) << i;
    gate.open();
    pool.wait_idle();
  }
}
