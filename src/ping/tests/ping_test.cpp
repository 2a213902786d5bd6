#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include <sys/wait.h>

#include "ping/ping.hpp"
#include "stream/child_run.hpp"
#include "testkit/testkit.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Reaped: no longer a child of this process. waitid leaves a zombie as it
// is, and a number another process has taken since cannot pass for it.
bool process_gone(int pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

bool wait_for_file(const fs::path& p, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(p) && fs::file_size(p) > 0) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// A fake `ping` first in the programs of each test's application.
class FakePing : public ::testing::Test {
 protected:
  void SetUp() override { dir = testkit::make_temp_dir("vx-ping"); }
  void TearDown() override { fs::remove_all(dir); }
  void fake(const std::string& body) { testkit::write_script(dir + "/ping", "#!/bin/sh\n" + body); }
  ProgramPath fake_first() const { return {dir + ":" + ProgramPath{}.folders}; }
  std::string dir;
};

std::vector<std::string> data_lines(const testkit::RecordingSink& sink) {
  std::vector<std::string> out;
  for (const auto& e : sink.events("ping://data")) out.push_back(e.payload.at("line").get<std::string>());
  return out;
}

}  // namespace

TEST(PingCheck, ParsesTimeMarkers) {
  struct {
    const char* out;
    std::optional<double> want;
  } rows[] = {
      {"64 bytes from 1.1.1.1: icmp_seq=1 ttl=57 time=12.5 ms", 12.5},
      {"reply time<1 ms", 1.0},
      {"Reply TIME=3.0 ms", 3.0},
      {"no marker here", std::nullopt},
      {"time=abc", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(parse_ping_time(r.out), r.want) << r.out;
}

TEST(PingArgs, OrderAndOptionalFlags) {
  EXPECT_EQ(ping_arguments({"H", 4, 56}),
            (std::vector<std::string>{"ping", "-O", "-c", "4", "-s", "56", "H"}));
  EXPECT_EQ(ping_arguments({"H", 0, 0}), (std::vector<std::string>{"ping", "-O", "-c", "0", "-s", "0", "H"}));
  EXPECT_EQ(ping_arguments({"H", std::nullopt, std::nullopt}), (std::vector<std::string>{"ping", "-O", "H"}));
}

TEST(PingLines, UnansweredProbe) {
  struct {
    const char* line;
    std::optional<std::uint32_t> want;
  } rows[] = {
      {"no answer yet for icmp_seq=1", 1u},
      {"no answer yet for icmp_seq=4294967295", 4294967295u},
      {"no answer yet for icmp_seq=4294967296", std::nullopt},
      {"no answer yet for icmp_seq=", std::nullopt},
      {"no answer yet for icmp_seq=7 extra", std::nullopt},
      {" no answer yet for icmp_seq=7", std::nullopt},
      {"64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.05 ms", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(parse_unanswered(r.line), r.want) << r.line;
}

TEST(Ping, RealPingToLoopbackStreamsAndStopsOnce) {
  testkit::Harness h(register_ping_commands);
  Answer a = h.call("start_ping", R"({"options":{"host":" 127.0.0.1 ","count":2,"packetSize":16}})");
  ASSERT_TRUE(a.ok) << a.error;
  const Json run = a.value.at("run");
  ASSERT_TRUE(h.sink->wait_for_count("ping://stopped", 1, 10s));
  for (const auto& e : h.sink->events()) EXPECT_EQ(e.payload.at("run"), run) << e.name;
  auto lines = data_lines(*h.sink);
  ASSERT_FALSE(lines.empty());
  bool saw_reply = false;
  for (const auto& l : lines) saw_reply |= l.find("127.0.0.1") != std::string::npos;
  EXPECT_TRUE(saw_reply);
  // Stopped once: a second run's end is the next one.
  h.sink->clear();
  Answer next = h.call("start_ping", R"({"options":{"host":"127.0.0.1","count":1,"packetSize":16}})");
  ASSERT_TRUE(next.ok);
  EXPECT_EQ(next.value.at("run"), run.get<std::uint64_t>() + 1);
  ASSERT_TRUE(h.sink->wait_for_count("ping://stopped", 1, 10s));
  auto after = h.sink->events();
  EXPECT_EQ(h.sink->count("ping://stopped"), 1u);
  EXPECT_GE(after.size(), 2u);
  EXPECT_EQ(after.front().name, "ping://data");
}

// A ping without a count: its lines come while it runs, not when it ends;
// stopped, it says how its run went and then the run ends.
TEST(Ping, RealContinuousPingStreamsLiveAndSumsUpWhenStopped) {
  testkit::Harness h(register_ping_commands);
  ASSERT_TRUE(h.call("start_ping", R"({"options":{"host":"127.0.0.1","packetSize":16}})").ok);
  ASSERT_TRUE(h.sink->wait_for_count("ping://data", 2, 10s)) << "no line while ping runs";
  EXPECT_EQ(h.sink->count("ping://stopped"), 0u);
  ASSERT_TRUE(h.call("stop_ping").ok);
  ASSERT_TRUE(h.sink->wait_for_count("ping://stopped", 1, 10s));
  auto lines = data_lines(*h.sink);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front().rfind("PING 127.0.0.1", 0), 0u) << lines.front();
  bool summed = false;
  for (const auto& l : lines) summed |= l.find("packets transmitted") != std::string::npos;
  EXPECT_TRUE(summed);
  // The end comes after the last line.
  EXPECT_EQ(h.sink->events().back().name, "ping://stopped");
  EXPECT_TRUE(testkit::eventually([] { return testkit::child_processes().empty(); }));
}

// A stop with nothing running still ends the run for the page.
// An interrupting stop says whether the run's end is still to be told: only
// a live run without a running child has none to come; a run that ended by
// itself has told it already, and nothing live has none.
TEST(ChildRun, InterruptSaysWhetherAnEndIsToBeTold) {
  auto slot = std::make_shared<ChildSlot>();
  StreamControl stream;
  auto interrupt = [&] { return interrupt_child_run(stream, slot, SIGINT, 100ms).what; };
  EXPECT_EQ(interrupt(), Interrupted::idle);  // never started
  RunToken waiting = begin_run(stream);
  auto found = interrupt_child_run(stream, slot, SIGINT, 100ms);
  EXPECT_EQ(found.what, Interrupted::no_child);
  EXPECT_EQ(found.run, waiting.run_id);
  EXPECT_EQ(interrupt(), Interrupted::idle);  // stopped already

  auto ended = std::make_shared<std::promise<void>>();
  RunToken quick = begin_run(stream);
  ChildRunSpec spec;
  spec.argv = {"true"};
  spec.on_stdout = [](const std::string&) {};
  spec.on_natural_end = [ended] { ended->set_value(); };
  ASSERT_TRUE(start_child_run(slot, quick, spec).ok());
  ASSERT_EQ(ended->get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(interrupt(), Interrupted::idle);

  RunToken running = begin_run(stream);
  spec.argv = {"sleep", "30"};
  spec.on_natural_end = {};
  ASSERT_TRUE(start_child_run(slot, running, spec).ok());
  EXPECT_EQ(interrupt(), Interrupted::child);
  (void)stop_child_run(stream, *slot);
}

// A stop that finds the child already reaped, its end not yet told (its
// last line still being handed on): the run is left to tell its end, once,
// after that line.
TEST(ChildRun, StopAfterTheReapingLeavesTheEndToTheRun) {
  struct Seen {
    std::mutex mu;
    std::vector<std::string> lines;
    int ends = 0;
  };
  auto seen = std::make_shared<Seen>();
  auto release = std::make_shared<std::promise<void>>();
  auto released = release->get_future().share();
  auto slot = std::make_shared<ChildSlot>();
  StreamControl stream;
  RunToken token = begin_run(stream);
  ChildRunSpec spec;
  spec.argv = {"sh", "-c", "echo last"};
  spec.on_stdout = [seen, released](const std::string& line) {
    released.wait();
    std::lock_guard lk(seen->mu);
    seen->lines.push_back(line);
  };
  spec.on_natural_end = [seen] {
    std::lock_guard lk(seen->mu);
    ++seen->ends;
  };
  ASSERT_TRUE(start_child_run(slot, token, spec).ok());
  ASSERT_TRUE(testkit::eventually([&] {
    std::lock_guard lk(slot->mutex);
    return slot->child && slot->child->reaped();
  }));
  auto found = interrupt_child_run(stream, slot, SIGINT, 100ms);
  EXPECT_EQ(found.what, Interrupted::child);
  release->set_value();
  ASSERT_TRUE(testkit::eventually([&] {
    std::lock_guard lk(seen->mu);
    return seen->ends > 0;
  }));
  std::this_thread::sleep_for(100ms);
  std::lock_guard lk(seen->mu);
  EXPECT_EQ(seen->ends, 1);
  EXPECT_EQ(seen->lines, std::vector<std::string>{"last"});
  // Told: a second stop finds nothing more to tell.
  EXPECT_EQ(interrupt_child_run(stream, slot, SIGINT, 100ms).what, Interrupted::idle);
}

// A child that prints and exits at once, read by a slow consumer: its end
// is reported only after every line it printed.
TEST(ChildRun, EndComesAfterTheLastLine) {
  struct Seen {
    std::mutex mu;
    std::vector<std::string> lines;
    std::promise<std::vector<std::string>> at_end;
  };
  auto seen = std::make_shared<Seen>();
  auto slot = std::make_shared<ChildSlot>();
  StreamControl stream;
  RunToken token = begin_run(stream);
  ChildRunSpec spec;
  spec.argv = {"sh", "-c", "echo one; echo two; echo three"};
  spec.on_stdout = [seen](const std::string& line) {
    std::this_thread::sleep_for(150ms);
    std::lock_guard lk(seen->mu);
    seen->lines.push_back(line);
  };
  spec.on_natural_end = [seen] {
    std::lock_guard lk(seen->mu);
    seen->at_end.set_value(seen->lines);
  };
  ASSERT_TRUE(start_child_run(slot, token, spec).ok());
  auto at_end = seen->at_end.get_future();
  ASSERT_EQ(at_end.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(at_end.get(), (std::vector<std::string>{"one", "two", "three"}));
}

// A start that fails answers the start command's text with the errno
// behind it and leaves nothing running; a run stopped before its start
// starts nothing and is no failure.
TEST_F(FakePing, AFailedStartIsAResultAndTheCommandsError) {
  auto slot = std::make_shared<ChildSlot>();
  StreamControl stream;
  ChildRunSpec spec;
  spec.argv = {"ping", "a"};
  spec.path = dir;  // no ping here
  spec.start_error_prefix = "Failed to start ping: ";
  auto r = start_child_run(slot, begin_run(stream), spec);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text, "Failed to start ping: No such file or directory (os error 2)");
  EXPECT_EQ(r.error().code, ENOENT);
  EXPECT_FALSE(slot->child);

  fake("exec sleep 30\n");
  RunToken stopped = begin_run(stream);
  stop_stream(stream);
  r = start_child_run(slot, stopped, spec);
  EXPECT_TRUE(r.ok()) << r.error().text;
  EXPECT_FALSE(slot->child);

  fs::remove(dir + "/ping");
  testkit::Harness h(register_ping_commands);
  h.set(ProgramPath{dir});
  EXPECT_EQ(h.call("start_ping", R"({"options":{"host":"a"}})").error,
            "Failed to start ping: No such file or directory (os error 2)");
}

TEST_F(FakePing, ArgumentsLinesCrLfAndInvalidUtf8) {
  fake("printf '%s\\n' \"$@\" > \"" + dir +
       "/argv\"\necho err >&2\nprintf 'one\\r\\n\\377\\376 bad\\n\\ntwo'\n");
  testkit::Harness h(register_ping_commands);
  h.set(fake_first());
  Answer a =
      h.call("start_ping", R"({"options":{"host":"example.test","count":4,"packetSize":56,"extra":1}})");
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_TRUE(h.sink->wait_for_count("ping://stopped", 1, 30s));
  ASSERT_TRUE(wait_for_file(dir + "/argv", 30s));
  EXPECT_EQ(testkit::read_file(dir + "/argv"), "-O\n-c\n4\n-s\n56\nexample.test\n");
  auto lines = data_lines(*h.sink);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"", "err", "one", "two"}));
}

TEST_F(FakePing, HostErrorsLeaveRunningRunAlone) {
  fake("echo $$ > \"" + dir + "/pid\"\necho started\nexec sleep 30\n");
  testkit::Harness h(register_ping_commands);
  h.set(fake_first());
  ASSERT_TRUE(h.call("start_ping", R"({"options":{"host":"a"}})").ok);
  ASSERT_TRUE(wait_for_file(dir + "/pid", 30s));
  int pid = std::stoi(testkit::read_file(dir + "/pid"));
  EXPECT_EQ(h.call("start_ping", R"({"options":{"host":"   "}})").error, "Host is required");
  EXPECT_EQ(h.call("start_ping", R"({"options":{"host":"-f"}})").error, "Host must not begin with \"-\"");
  EXPECT_EQ(
      h.call("start_ping", R"({"options":{"host":"a","count":1.5}})").error,
      "invalid args `options` for command `start_ping`: invalid type: floating point `1.5`, expected u32");
  EXPECT_FALSE(process_gone(pid));
  ASSERT_TRUE(h.call("stop_ping").ok);
  ASSERT_TRUE(h.sink->wait_for_count("ping://stopped", 1, 10s));
  EXPECT_TRUE(process_gone(pid));  // ended and reaped before the end is told
  h.sink->clear();
  fake("echo next\n");
  EXPECT_TRUE(testkit::next_run_ends_alone(h, "start_ping", R"({"options":{"host":"a"}})",
                                           Json{{"line", "next"}}, "ping://stopped"));
}

TEST_F(FakePing, SecondStartReplacesFirstSilently) {
  fake("echo $$ >> \"" + dir + "/pids\"\nwhile true; do echo \"line $$\"; sleep 0.05; done\n");
  testkit::Harness h(register_ping_commands);
  h.set(fake_first());
  ASSERT_TRUE(h.call("start_ping", R"({"options":{"host":"a"}})").ok);
  ASSERT_TRUE(h.sink->wait_for_count("ping://data", 2, 30s));
  ASSERT_TRUE(h.call("start_ping", R"({"options":{"host":"b"}})").ok);
  int first = 0, second = 0;
  ASSERT_TRUE(testkit::eventually([&] {
    std::istringstream pids(testkit::read_file(dir + "/pids"));
    pids >> first >> second;
    return second > 0;
  }));
  EXPECT_TRUE(process_gone(first));
  EXPECT_FALSE(process_gone(second));
  h.sink->clear();
  ASSERT_TRUE(h.sink->wait_for_count("ping://data", 3, 30s));
  for (const auto& l : data_lines(*h.sink)) EXPECT_EQ(l, "line " + std::to_string(second));
  ASSERT_TRUE(h.call("stop_ping").ok);
  ASSERT_TRUE(h.sink->wait_for_count("ping://stopped", 1, 10s));
  EXPECT_TRUE(process_gone(second));
  h.sink->clear();
  fake("echo next\n");
  EXPECT_TRUE(testkit::next_run_ends_alone(h, "start_ping", R"({"options":{"host":"a"}})",
                                           Json{{"line", "next"}}, "ping://stopped"));
}

TEST_F(FakePing, StopRightAfterStartEndsStopped) {
  fake("echo $$ >> \"" + dir + "/pids\"\nexec sleep 30\n");
  testkit::Harness h(register_ping_commands);
  h.set(fake_first());
  for (int i = 0; i < 20; ++i) {
    std::atomic<bool> answered{false};
    h.call_async("start_ping", R"({"options":{"host":"a"}})", [&](Answer) { answered = true; });
    ASSERT_TRUE(h.call("stop_ping").ok);
    ASSERT_TRUE(testkit::eventually([&] { return answered.load(); }));
  }
  // A child of a start that lost the race must end and be reaped too.
  EXPECT_TRUE(testkit::eventually([] { return testkit::child_processes().empty(); }))
      << testkit::child_processes().size();
}

// A count-limited run stopped as it ends: whether the stop, the program's
// end or its reaping comes first, the run's end is told exactly once, and
// the next run starts and ends as usual.
TEST_F(FakePing, StopAtTheNaturalEndTellsOneEnd) {
  fake(
      "trap 'echo \"--- a ping statistics ---\"; exit 0' INT\necho 'PING a'\nsleep 0.04\necho '1 packets "
      "transmitted'\n");
  testkit::Harness h(register_ping_commands);
  h.set(fake_first());
  std::vector<std::uint64_t> runs;
  for (int i = 0; i < 200; ++i) {
    Answer a = h.call("start_ping", R"({"options":{"host":"a","count":1}})");
    ASSERT_TRUE(a.ok) << a.error;
    runs.push_back(a.value.at("run").get<std::uint64_t>());
    // From well before the program's end to just after it.
    std::this_thread::sleep_for(std::chrono::milliseconds((i % 25) * 3));
    ASSERT_TRUE(h.call("stop_ping").ok);
    ASSERT_TRUE(h.sink->wait_for_count("ping://stopped", runs.size(), 10s)) << "run " << i << " never ended";
    // Now and then a pause, for a second end of the run to show.
    if (i % 20 == 19) std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(200ms);
  std::map<std::uint64_t, int> ends;
  for (const auto& e : h.sink->events("ping://stopped")) ++ends[e.payload.at("run").get<std::uint64_t>()];
  ASSERT_EQ(ends.size(), runs.size());
  for (auto run : runs) EXPECT_EQ(ends[run], 1) << "run " << run;
  EXPECT_TRUE(testkit::eventually([] { return testkit::child_processes().empty(); }));
}

TEST_F(FakePing, PingCheckOutcomes) {
  testkit::Harness h(register_ping_commands);
  h.set(fake_first());
  fake("echo '64 bytes from x: icmp_seq=1 time=7.25 ms'\n");
  Answer a = h.call("ping_check", R"({"host":"x"})");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_DOUBLE_EQ(a.value.get<double>(), 7.25);
  fake("exit 1\n");
  EXPECT_EQ(h.call("ping_check", R"({"host":"x"})").error, "Ping failed");
  fake("echo nothing\n");
  a = h.call("ping_check", R"({"host":"x"})");
  ASSERT_TRUE(a.ok);
  EXPECT_GT(a.value.get<double>(), 0.0);
  EXPECT_EQ(h.call("ping_check", R"({"host":"  "})").error, "Host is empty");
}
