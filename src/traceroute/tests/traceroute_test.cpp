#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sys/wait.h>

#include "testkit/testkit.hpp"
#include "traceroute/hop_json.hpp"
#include "traceroute/hop_line.hpp"
#include "traceroute/traceroute.hpp"
#include "util/child.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Lat = std::vector<std::string>;

// Reaped: no longer a child of this process. waitid leaves a zombie as it
// is, and a number another process has taken since cannot pass for it.
bool process_gone(int pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

class FakeTraceroute : public ::testing::Test {
 protected:
  void SetUp() override { dir = testkit::make_temp_dir("vx-tr"); }
  void TearDown() override { fs::remove_all(dir); }
  void fake(const std::string& body) { testkit::write_script(dir + "/traceroute", "#!/bin/sh\n" + body); }
  // The fake first in the programs of the test's application.
  ProgramPath fake_first() const { return {dir + ":" + ProgramPath{}.folders}; }
  std::string dir;
};

}  // namespace

TEST(HopLine, LinuxAndBsdLines) {
  struct Row {
    const char* line;
    std::optional<TracerouteHop> want;
  } rows[] = {
      // BSD form: address, address again in parentheses
      {" 1  192.168.1.1 (192.168.1.1)  2.345 ms  1.234 ms  1.111 ms",
       TracerouteHop{1, "192.168.1.1", "192.168.1.1", Lat{"2.345 ms", "1.234 ms", "1.111 ms"}}},
      {" 2  core-1.example.net (10.0.0.1)  5.1 ms *  6.0 ms",
       TracerouteHop{2, "core-1.example.net", "10.0.0.1", Lat{"5.1 ms", "*", "6.0 ms"}}},
      {" 3  * * *", TracerouteHop{3, "*", "*", Lat{"*", "*", "*"}}},
      {"4", TracerouteHop{4, "*", "*", Lat{}}},
      {" 5  gateway  0.5 ms", TracerouteHop{5, "gateway", "gateway", Lat{"0.5 ms"}}},
      // Linux form: name of the gateway, several responders on one line
      {" 1  _gateway (10.1.0.1)  0.412 ms  0.377 ms  0.361 ms",
       TracerouteHop{1, "_gateway", "10.1.0.1", Lat{"0.412 ms", "0.377 ms", "0.361 ms"}}},
      {" 6  a.example (10.0.0.6)  9.1 ms b.example (10.0.0.7)  9.4 ms *",
       TracerouteHop{6, "b.example", "10.0.0.7", Lat{"9.1 ms", "9.4 ms", "*"}}},
      {" 7  2001:db8::1 (2001:db8::1)  1.1 ms",
       TracerouteHop{7, "2001:db8::1", "2001:db8::1", Lat{"1.1 ms"}}},
      {"+8  * 3.0 ms", TracerouteHop{8, "*", "*", Lat{"*", "3.0 ms"}}},
      {"traceroute to 10.0.0.9 (10.0.0.9), 30 hops max, 60 byte packets", std::nullopt},
      {"-1  10.0.0.1  1.0 ms", std::nullopt},
      {"   ", std::nullopt},
      {"99999999999  x", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(parse_hop_line(r.line), r.want) << r.line;
}

TEST(HopLine, JsonKeyOrder) {
  Json j = hop_to_json({2, "r", "10.0.0.2", {"1.0 ms"}});
  EXPECT_EQ(dump_json(j), R"({"hop":2,"hostname":"r","ip":"10.0.0.2","latencies":["1.0 ms"]})");
}

// A child that floods its error output must still run to its end: the error
// output is not a pipe that nobody reads.
TEST_F(FakeTraceroute, ArgumentsAndChattyErrorOutput) {
  fake("printf '%s\\n' \"$@\" > \"" + dir +
       "/argv\"\n"
       "head -c 300000 /dev/zero | tr '\\0' x >&2\n"
       "echo 'traceroute to h (10.0.0.9), 30 hops max'\n"
       "printf ' 1  gw (10.0.0.1)  1.0 ms\\r\\n\\377 2 bad\\n 2  * * *'\n");
  testkit::Harness h(register_traceroute_commands);
  h.set(fake_first());
  ASSERT_TRUE(h.call("start_traceroute", R"({"options":{"host":"192.0.2.9","x":1}})").ok);
  // Every line is handed on before the end is reported.
  ASSERT_TRUE(h.sink->wait_for_count("traceroute://stopped", 1, 30s));
  EXPECT_EQ(testkit::read_file(dir + "/argv"), "192.0.2.9\n");
  auto ups = h.sink->events("traceroute://update");
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(dump_json(ups[0].payload),
            R"({"hop":1,"hostname":"gw","ip":"10.0.0.1","latencies":["1.0 ms"],"run":)" +
                std::to_string(ups[0].payload.at("run").get<std::uint64_t>()) + "}");
  EXPECT_EQ(ups[1].payload["hop"], 2);
  EXPECT_EQ(h.sink->count("traceroute://stopped"), 1u);
}

TEST_F(FakeTraceroute, RefusedHostsAndStop) {
  fake("echo $$ > \"" + dir + "/pid\"\necho ' 1  r1  1.0 ms'\nexec sleep 30\n");
  testkit::Harness h(register_traceroute_commands);
  h.set(fake_first());
  EXPECT_EQ(h.call("start_traceroute", R"({"options":{"host":"  "}})").error, "Host is required");
  EXPECT_EQ(h.call("start_traceroute", R"({"options":{"host":" -n"}})").error,
            "Host must not begin with \"-\"");
  EXPECT_FALSE(fs::exists(dir + "/pid"));
  ASSERT_TRUE(h.call("start_traceroute", R"({"options":{"host":"192.0.2.9"}})").ok);
  ASSERT_TRUE(h.sink->wait_for_count("traceroute://update", 1, 30s));
  int pid = std::stoi(testkit::read_file(dir + "/pid"));
  ASSERT_TRUE(h.call("stop_traceroute").ok);
  EXPECT_TRUE(process_gone(pid));
  // The stop tells the run's end, once.
  ASSERT_EQ(h.sink->count("traceroute://stopped"), 1u);
  EXPECT_EQ(h.sink->events("traceroute://stopped")[0].payload,
            (Json{{"run", h.sink->events("traceroute://update")[0].payload.at("run")}}));
  ASSERT_TRUE(h.call("stop_traceroute").ok);
  EXPECT_EQ(h.sink->count("traceroute://stopped"), 1u);
  h.sink->clear();
  fake("echo ' 9  next  1.0 ms'\n");
  Json hop{{"hop", 9}, {"hostname", "next"}, {"ip", "next"}, {"latencies", {"1.0 ms"}}};
  EXPECT_TRUE(testkit::next_run_ends_alone(h, "start_traceroute", R"({"options":{"host":"192.0.2.9"}})", hop,
                                           "traceroute://stopped"));
}

TEST_F(FakeTraceroute, StopRightAfterStartEndsStopped) {
  fake("echo $$ >> \"" + dir + "/pids\"\nexec sleep 30\n");
  testkit::Harness h(register_traceroute_commands);
  h.set(fake_first());
  for (int i = 0; i < 10; ++i) {
    std::atomic<bool> answered{false};
    h.call_async("start_traceroute", R"({"options":{"host":"192.0.2.9"}})", [&](Answer) { answered = true; });
    ASSERT_TRUE(h.call("stop_traceroute").ok);
    ASSERT_TRUE(testkit::eventually([&] { return answered.load(); }));
  }
  // Each stop told its run's end once.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(h.sink->count("traceroute://stopped"), 10u);
  // A child of a start that lost the race must end and be reaped too.
  EXPECT_TRUE(testkit::eventually([] { return testkit::child_processes().empty(); }))
      << testkit::child_processes().size();
}

// What the program says on its error output when it traces nothing is the
// run's error, before the stop; a name is looked up first and the program
// gets its address.
TEST_F(FakeTraceroute, ErrorOutputOfARunWithoutHopsIsItsError) {
  fake("printf '%s\\n' \"$@\" > \"" + dir +
       "/argv\"\n"
       "echo 'traceroute to localhost (127.0.0.1), 30 hops max' \n"
       "echo 'connect: Network is unreachable' >&2\n"
       "echo '  ' >&2\n"
       "exit 1\n");
  testkit::Harness h(register_traceroute_commands);
  h.set(fake_first());
  ASSERT_TRUE(h.call("start_traceroute", R"({"options":{"host":" localhost "}})").ok);
  ASSERT_TRUE(h.sink->wait_for_count("traceroute://stopped", 1, 30s));
  EXPECT_EQ(testkit::read_file(dir + "/argv"), "127.0.0.1\n");
  auto errs = h.sink->events("traceroute://error");
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].payload, (Json{{"message", "connect: Network is unreachable"},
                                   {"run", h.sink->events("traceroute://stopped")[0].payload.at("run")}}));
  EXPECT_EQ(h.sink->events().back().name, "traceroute://stopped");
}
