#include "document_calls.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/runtime.hpp"
#include "testkit/testkit.hpp"

using namespace vx;
using namespace vx::shell;

namespace {

// What the rows below were asked to do, in order; a stop waits while `hold` is set.
struct Log {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> ran;
  bool hold = false;
  void add(const std::string& what) {
    std::lock_guard lk(mu);
    ran.push_back(what);
  }
  std::vector<std::string> seen() {
    std::lock_guard lk(mu);
    return ran;
  }
  void release() {
    std::lock_guard lk(mu);
    hold = false;
    cv.notify_all();
  }
};
Log* log_ = nullptr;

void rows(Catalogue& c) {
  auto quick = [](const char* name) {
    return [name](Invocation&) -> Json {
      log_->add(name);
      return nullptr;
    };
  };
  c.quick("start_one", quick("start_one")).streams("stop_one");
  c.quick("start_too", quick("start_too")).streams("stop_one");  // the same stop as start_one
  c.task("start_two", quick("start_two")).streams("stop_two_all");
  c.quick("start_lost", quick("start_lost")).streams("stop_not_in_table");
  c.quick("plain_call", quick("plain_call"));
  c.task("stop_one", [](Invocation&) -> Json {
    std::unique_lock lk(log_->mu);
    log_->cv.wait(lk, [] { return !log_->hold; });
    log_->ran.push_back("stop_one");
    return nullptr;
  });
  c.quick("stop_two_all", quick("stop_two_all"));
}

// The window's thread: what the stops' answers post, run when the test pumps.
class Loop {
 public:
  DocumentCalls::Post post() {
    return [this](std::function<void()> fn) {
      std::lock_guard lk(mu_);
      q_.push_back(std::move(fn));
      cv_.notify_all();
    };
  }
  // Runs what was posted until `done` holds (false after `limit`).
  template <class Pred>
  bool pump(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::unique_lock lk(mu_);
      // Short waits: `done` may come true on another thread without a post.
      if (!cv_.wait_for(lk, std::chrono::milliseconds(5), [&] { return !q_.empty(); })) {
        if (std::chrono::steady_clock::now() > end) return done();
        continue;
      }
      auto fn = std::move(q_.front());
      q_.pop_front();
      lk.unlock();
      fn();
    }
    return true;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> q_;
};

class DocumentCallsTest : public ::testing::Test {
 protected:
  DocumentCallsTest() : h(rows), calls(*h.dispatcher, loop.post()) { log_ = &log; }
  ~DocumentCallsTest() override {
    log.release();
    loop.pump([&] { return !calls.ending(); });
    Runtime::get().wait_idle();
    log_ = nullptr;
  }
  void call(const std::string& name) {
    CommandCall c;
    c.name = name;
    calls.dispatch(std::move(c));
  }
  bool ran(const std::string& name) {
    auto r = log.seen();
    return std::find(r.begin(), r.end(), name) != r.end();
  }
  Log log;
  testkit::Harness h;
  Loop loop;
  DocumentCalls calls;
};

}  // namespace

// What a document starts is known by the stop its row names, each stop once;
// rows that stream nothing, and stops the table lacks, leave nothing to end.
TEST_F(DocumentCallsTest, EachStartedStreamNamesItsStopOnce) {
  struct Case {
    std::vector<std::string> calls;
    std::vector<std::string> stops;
  } cases[] = {
      {{}, {}},
      {{"plain_call"}, {}},
      {{"start_one"}, {"stop_one"}},
      {{"start_one", "start_too", "start_one"}, {"stop_one"}},
      {{"start_two", "plain_call", "start_one"}, {"stop_two_all", "stop_one"}},
      {{"start_lost", "no_such_command"}, {}},
  };
  for (const auto& c : cases) {
    DocumentCalls fresh(*h.dispatcher, loop.post());
    for (const auto& name : c.calls) {
      CommandCall cc;
      cc.name = name;
      fresh.dispatch(std::move(cc));
    }
    EXPECT_EQ(fresh.started(), c.stops) << ::testing::PrintToString(c.calls);
  }
}

// A replaced document's streams are stopped before any call of the new one
// runs; those calls then run in the order they came, and what they start
// belongs to the new document.
TEST_F(DocumentCallsTest, NewDocumentWaitsForTheOldOnesStops) {
  call("start_one");
  call("start_two");
  loop.pump([&] { return ran("start_two"); });
  log.hold = true;
  calls.replace();
  EXPECT_TRUE(calls.started().empty());
  call("plain_call");
  call("start_one");
  EXPECT_EQ(calls.held(), 2u);
  EXPECT_TRUE(loop.pump([&] { return ran("stop_two_all"); }));
  EXPECT_FALSE(ran("plain_call")) << "a new call ran while a stop of the old document was still running";
  log.release();
  EXPECT_TRUE(loop.pump([&] { return !calls.ending(); }));
  auto r = log.seen();
  std::vector<std::string> after(r.begin() + 2, r.end());
  EXPECT_EQ(after, (std::vector<std::string>{"stop_two_all", "stop_one", "plain_call", "start_one"}));
  EXPECT_EQ(calls.started(), std::vector<std::string>{"stop_one"});
}

// A document that started nothing leaves nothing to wait for; one replaced
// while an earlier one's stops run never gets its held calls run.
TEST_F(DocumentCallsTest, ReplacedAgainWhileEnding) {
  calls.replace();
  EXPECT_FALSE(calls.ending());
  call("plain_call");
  EXPECT_TRUE(ran("plain_call"));

  call("start_one");
  log.hold = true;
  calls.replace();
  call("start_too");  // the second document's call, held
  calls.replace();    // and that document is gone too
  EXPECT_EQ(calls.held(), 0u);
  log.release();
  EXPECT_TRUE(loop.pump([&] { return !calls.ending(); }));
  EXPECT_TRUE(ran("stop_one"));
  EXPECT_FALSE(ran("start_too"));
  call("plain_call");
  EXPECT_EQ(log.seen().back(), "plain_call");
}
