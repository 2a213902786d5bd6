#include "core/system_files.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>

#include "core/lookup_loop.hpp"
#include "core/worker_pool.hpp"
#include "testkit/testkit.hpp"

using namespace vx;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A file system whose stat() hangs until let go, as a hung mount's does.
std::mutex hung_mu;
std::condition_variable hung_cv;
bool hung = false;
std::atomic<int> looks{0}, looks_on_loop{0};

FileStamp hanging_stamp(const char* path) {
  ++looks;
  if (LookupLoop::get().on_loop()) ++looks_on_loop;
  std::unique_lock lk(hung_mu);
  hung_cv.wait(lk, [] { return !hung; });
  return stamp_of(path);
}

// Asks the cache from the loop, as the DNS tool does; the answer's future.
std::future<std::shared_ptr<const SystemFiles>> ask_from_loop(SystemFilesCache& cache,
                                                              Clock::time_point deadline) {
  auto got = std::make_shared<std::promise<std::shared_ptr<const SystemFiles>>>();
  auto future = got->get_future();
  LookupLoop::get().post([&cache, deadline, got] {
    cache.with(deadline, [got](auto files) { got->set_value(std::move(files)); });
  });
  return future;
}

}  // namespace

// The files are looked at on their pool only: while stat() hangs, the loop
// runs other work at once and the caller is answered at its own limit; once
// the file system answers again, so does the cache.
TEST(SystemFiles, AHungFileSystemHoldsUpNoLoop) {
  const std::string dir = testkit::make_temp_dir("vx-sysfiles");
  std::ofstream(dir + "/hosts") << "127.0.0.7 printer.vx-test\n";
  std::ofstream(dir + "/resolv.conf") << "nameserver 127.0.0.1\n";
  std::ofstream(dir + "/nsswitch.conf") << "hosts: files dns\n";
  // Kept for the process: a hung look may outlive the test.
  static auto* pool = new WorkerPool(0, 4, 1s);
  static auto* cache = new SystemFilesCache(
      dir + "/hosts", dir + "/resolv.conf", dir + "/nsswitch.conf",
      [](std::function<void()> job) { pool->post(std::move(job)); }, &hanging_stamp);

  {
    std::lock_guard lk(hung_mu);
    hung = true;
  }
  auto t0 = Clock::now();
  auto stuck = ask_from_loop(*cache, t0 + 300ms);
  std::promise<void> ran;
  LookupLoop::get().post([&] { ran.set_value(); });
  // The hung read holds until released below: a loop it held would never run this.
  EXPECT_EQ(ran.get_future().wait_for(30s), std::future_status::ready);
  ASSERT_EQ(stuck.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(stuck.get(), nullptr);
  EXPECT_GE(Clock::now() - t0, 300ms);

  {
    std::lock_guard lk(hung_mu);
    hung = false;
  }
  hung_cv.notify_all();
  auto files = ask_from_loop(*cache, Clock::now() + 30s);
  ASSERT_EQ(files.wait_for(60s), std::future_status::ready);
  auto got = files.get();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->hosts.at("printer.vx-test"), std::vector<std::string>{"127.0.0.7"});
  EXPECT_EQ(got->servers, std::vector<std::string>{"127.0.0.1"});
  EXPECT_GT(looks.load(), 0);
  EXPECT_EQ(looks_on_loop.load(), 0);
}
