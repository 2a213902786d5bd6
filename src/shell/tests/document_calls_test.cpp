#include "document_calls.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/runtime.hpp"
#include "scan/scan.hpp"
#include "testkit/testkit.hpp"

using namespace vx;
using namespace vx::shell;

namespace {

// What the rows below were asked to do, in order; a stop and the stubborn
// task wait while `hold` is set.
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
  void wait_released() {
    std::unique_lock lk(mu);
    cv.wait(lk, [this] { return !hold; });
  }
  void release() {
    std::lock_guard lk(mu);
    hold = false;
    cv.notify_all();
  }
};
Log* log_ = nullptr;

void rows(Catalogue& c) {
  register_scan_commands(c);
  c.begin_family("document");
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
    log_->wait_released();
    log_->add("stop_one");
    return nullptr;
  });
  c.quick("stop_two_all", quick("stop_two_all"));
  // A one-shot task that ends when its page is given up (as a scan does).
  c.task("willing_task", [](Invocation& inv) -> Json {
    log_->add("willing_task");
    inv.cancel()->wait_for(std::chrono::seconds(30));
    log_->add("willing_task ended");
    return nullptr;
  });
  // One that runs on to its own end whatever happens to its page.
  c.task("stubborn_task", [](Invocation&) -> Json {
    log_->add("stubborn_task");
    log_->wait_released();
    log_->add("stubborn_task ended");
    return nullptr;
  });
}

// The window's thread: what the stops' answers post, run when the test
// pumps; the bound's timer runs when the test says the time has passed.
class Loop {
 public:
  DocumentCalls::Post post() {
    return [this](std::function<void()> fn) {
      std::lock_guard lk(mu_);
      q_.push_back(std::move(fn));
      cv_.notify_all();
    };
  }
  DocumentCalls::Later later() {
    return [this](std::chrono::milliseconds after, std::function<void()> fn) {
      EXPECT_EQ(after, DocumentCalls::kEndingBound);
      timers_.push_back(std::move(fn));
    };
  }
  // Runs what was posted until `done` holds (false after `limit`).
  template <class Pred>
  bool pump(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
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
  // The bound passes: every timer set so far runs.
  void pass_bound() {
    for (auto& fn : std::exchange(timers_, {})) fn();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> q_;
  std::vector<std::function<void()>> timers_;
};

class DocumentCallsTest : public ::testing::Test {
 protected:
  DocumentCallsTest()
      : h(rows),
        calls(*h.dispatcher, loop.post(), loop.later(), [this](const auto& left) { late.push_back(left); }) {
    log_ = &log;
  }
  ~DocumentCallsTest() override {
    log.release();
    loop.pass_bound();
    loop.pump([&] { return !calls.ending() && calls.tasks() == 0; });
    Runtime::get().wait_idle();
    loop.pump([&] { return calls.tasks() == 0; });
    log_ = nullptr;
  }
  // A call of the page; its answer's error text ("" for a value) lands in `answers[name]`.
  void call(const std::string& name, Json args = Json::object()) {
    CommandCall c;
    c.name = name;
    c.payload = std::move(args);
    c.responder = [this, name](Answer a) {
      std::lock_guard lk(mu);
      answers[name].push_back(a.ok ? "" : a.error);
    };
    calls.dispatch(std::move(c));
  }
  std::vector<std::string> answered(const std::string& name) {
    std::lock_guard lk(mu);
    return answers[name];
  }
  bool ran(const std::string& name) {
    auto r = log.seen();
    return std::find(r.begin(), r.end(), name) != r.end();
  }
  Log log;
  testkit::Harness h;
  Loop loop;
  std::vector<std::vector<std::string>> late;
  std::mutex mu;
  std::map<std::string, std::vector<std::string>> answers;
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
    DocumentCalls fresh(*h.dispatcher, loop.post(), loop.later(), nullptr);
    for (const auto& name : c.calls) {
      CommandCall cc;
      cc.name = name;
      fresh.dispatch(std::move(cc));
    }
    EXPECT_EQ(fresh.started(), c.stops) << ::testing::PrintToString(c.calls);
    loop.pump([&] { return fresh.tasks() == 0; });
  }
}

// A replaced document's streams are stopped before any call of the new one
// runs; those calls then run in the order they came, and what they start
// belongs to the new document.
TEST_F(DocumentCallsTest, NewDocumentWaitsForTheOldOnesStops) {
  call("start_one");
  call("start_two");
  loop.pump([&] { return ran("start_two") && calls.tasks() == 0; });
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
  EXPECT_TRUE(late.empty());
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

// A stop that does not answer (queued behind its area's busy threads) holds
// the new document for the bound and no longer: then its calls run, the
// owner is told what had not ended, and the stop's late answer changes
// nothing.
TEST_F(DocumentCallsTest, NewDocumentWaitsNoLongerThanTheBound) {
  call("start_one");
  log.hold = true;
  calls.replace();
  call("plain_call");
  call("start_too");
  EXPECT_TRUE(calls.ending());
  EXPECT_FALSE(loop.pump([&] { return !calls.ending(); }, std::chrono::milliseconds(50)));
  loop.pass_bound();
  EXPECT_FALSE(calls.ending());
  EXPECT_TRUE(ran("plain_call"));
  EXPECT_TRUE(ran("start_too"));
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0], std::vector<std::string>{"stop_one"});
  log.release();
  EXPECT_TRUE(loop.pump([&] { return ran("stop_one"); }));
  call("plain_call");
  EXPECT_EQ(log.seen().back(), "plain_call");
  EXPECT_EQ(late.size(), 1u);
}

// Every task a document asked for ends with it or is told, by how the task
// stands when the document goes: a task waiting for a thread never runs; a
// task that ends when given up (a scan, a sweep) ends and lets the new
// document go on at once; one that runs on to its own end (a fix behind its
// password question) holds the new document for the bound, is reported,
// and cannot be started again beside itself until it has ended.
TEST_F(DocumentCallsTest, TheOldDocumentsTasksEndWithItOrAreTold) {
  struct Case {
    const char* kind;
    const char* task;
    bool runs_first;       // it has begun when the document goes
    bool ends_when_given;  // and it ends then
  } cases[] = {
      {"waiting for a thread", "willing_task", false, true},
      {"given up while running", "willing_task", true, true},
      {"running on to its end", "stubborn_task", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    log.ran.clear();
    late.clear();
    answers.clear();
    log.hold = true;
    // Every thread of the area busy, so the case's task waits for one.
    int blockers = c.runs_first ? 0 : static_cast<int>(Runtime::kMaxFamilyThreads);
    for (int i = 0; i < blockers; ++i) call("stubborn_task");
    if (blockers) {
      ASSERT_TRUE(testkit::eventually([&] {
        auto r = log.seen();
        return std::count(r.begin(), r.end(), "stubborn_task") == blockers;
      }));
    }
    call(c.task);
    if (c.runs_first) {
      ASSERT_TRUE(testkit::eventually([&] { return ran(c.task); }));
    }
    calls.replace();
    call("plain_call");
    if (c.ends_when_given) {
      EXPECT_TRUE(loop.pump([&] { return calls.tasks() == static_cast<std::size_t>(blockers); }));
      EXPECT_EQ(answered(c.task), std::vector<std::string>{c.runs_first ? "" : kCallGivenUp});
      if (!c.runs_first) {
        // The blockers are the old document's too: the bound lets the new one go on.
        loop.pass_bound();
        ASSERT_EQ(late.size(), 1u);
        EXPECT_EQ(late[0].size(), static_cast<std::size_t>(blockers));
      }
      EXPECT_TRUE(loop.pump([&] { return !calls.ending(); }));
      EXPECT_TRUE(ran("plain_call"));
      log.release();
      EXPECT_TRUE(loop.pump([&] { return calls.tasks() == 0; }));
      EXPECT_EQ(ran(c.task), c.runs_first) << "a task given up while it waited ran all the same";
    } else {
      EXPECT_FALSE(loop.pump([&] { return !calls.ending(); }, std::chrono::milliseconds(50)));
      loop.pass_bound();
      EXPECT_TRUE(ran("plain_call"));
      ASSERT_EQ(late.size(), 1u);
      EXPECT_EQ(late[0], std::vector<std::string>{c.task});
      call(c.task);  // the new document's own run, refused beside the old one
      EXPECT_EQ(answered(c.task), std::vector<std::string>{kEarlierPageRuns});
      log.release();
      EXPECT_TRUE(loop.pump([&] { return calls.tasks() == 0; }));
      log.hold = true;
      call(c.task);  // once the old one has ended, it runs
      EXPECT_TRUE(testkit::eventually([&] {
        auto r = log.seen();
        return std::count(r.begin(), r.end(), std::string(c.task)) == 2;
      }));
      log.release();
      EXPECT_TRUE(loop.pump([&] { return calls.tasks() == 0; }));
    }
    Runtime::get().wait_idle();
  }
}

// A real port scan whose every connect hangs (a loopback listener with a
// full queue drops them) ends as soon as its page is replaced, far inside
// its own ten-second time-out and the bound, and answers no result.
TEST_F(DocumentCallsTest, AScanEndsWithItsPage) {
  int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len), 0);
  ASSERT_EQ(::listen(silent, 0), 0);
  int filler = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);  // fills the queue
  call("port_scan", {{"target", "127.0.0.1"},
                     {"ports", Json::array({ntohs(a.sin_port)})},
                     {"timeoutMs", std::uint64_t{10000}}});
  // Running, its connect unanswered.
  EXPECT_FALSE(loop.pump([&] { return !answered("port_scan").empty(); }, std::chrono::milliseconds(300)));
  calls.replace();
  call("plain_call");
  EXPECT_TRUE(loop.pump([&] { return !calls.ending(); }, std::chrono::seconds(5)));
  EXPECT_TRUE(ran("plain_call"));
  EXPECT_TRUE(late.empty());
  EXPECT_EQ(answered("port_scan"), std::vector<std::string>{kCallGivenUp});
  ::close(filler);
  ::close(silent);
}

// The one-shot tasks of every area are tasks of the table, so each is owned
// by the document that asked for it and given up with it.
TEST(DocumentTasks, EveryOneShotToolIsATask) {
  Catalogue c;
  register_all_commands(c);
  for (const char* name : {"port_scan", "subnet_sweep", "snmp_walk", "snmp_get", "lan_discover",
                           "health_check", "apply_fix", "fix_bpf_permissions", "run_ssh_backup"}) {
    const CommandRow* row = c.find(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->kind, CommandKind::Task) << name;
  }
}
