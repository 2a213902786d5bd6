// Session life cycle through the real dispatcher, probing loopback only.
#include <gtest/gtest.h>

#include <thread>

#include "mtr/mtr.hpp"
#include "testkit/testkit.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

const char* kLoopUdp =
    R"({"target":" 127.0.0.1 ","options":{"protocol":"udp","unprivileged":true,"maxTtl":3}})";

// Lets two rounds of a session in another application go by: the time a
// session left running in `h` would have needed to report, however loaded
// the machine is.
void two_rounds_elsewhere() {
  testkit::Harness other(register_mtr_commands);
  ASSERT_TRUE(other.call("start_mtr", kLoopUdp).ok);
  ASSERT_TRUE(other.sink->wait_for_count("mtr://update", 2, 10s));
  ASSERT_TRUE(other.call("stop_mtr").ok);
  ASSERT_TRUE(other.sink->wait_for_count("mtr://stopped", 1, 10s));
}

}  // namespace

TEST(MtrSession, StreamsThenStopsWithOneStoppedEvent) {
  testkit::Harness h(register_mtr_commands);
  Answer a = h.call("start_mtr", kLoopUdp);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value.at("targetIp"), "127.0.0.1");
  const Json run = a.value.at("run");
  ASSERT_TRUE(h.sink->wait_for_count("mtr://update", 1, 30s));
  Json first = h.sink->events("mtr://update")[0].payload;
  EXPECT_EQ(first["target"], "127.0.0.1");
  EXPECT_EQ(first["round"], 1);
  ASSERT_EQ(first["hops"].size(), 1u);
  EXPECT_EQ(first["hops"][0]["hosts"], Json({"127.0.0.1"}));

  std::size_t before = h.sink->count("mtr://update");
  ASSERT_TRUE(h.call("stop_mtr").ok);
  ASSERT_TRUE(h.sink->wait_for_count("mtr://stopped", 1, 30s));
  two_rounds_elsewhere();
  EXPECT_EQ(h.sink->count("mtr://stopped"), 1u);
  EXPECT_LE(h.sink->count("mtr://update"), before + 1);
  auto all = h.sink->events();
  EXPECT_EQ(all.back().name, "mtr://stopped");
  // Every event names the session's run.
  for (const auto& e : all) EXPECT_EQ(e.payload.at("run"), run) << e.name;

  // The next session has the next run.
  Answer b = h.call("start_mtr", kLoopUdp);
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_EQ(b.value.at("run"), run.get<std::uint64_t>() + 1);
  ASSERT_TRUE(h.call("stop_mtr").ok);
  ASSERT_TRUE(h.sink->wait_for_count("mtr://stopped", 2, 30s));
  EXPECT_EQ(h.sink->events("mtr://stopped")[1].payload.at("run"), b.value.at("run"));
}

TEST(MtrSession, SecondStartReplacesFirstSilently) {
  testkit::Harness h(register_mtr_commands);
  ASSERT_TRUE(
      h.call("start_mtr", R"({"target":"127.0.0.1","options":{"protocol":"udp","unprivileged":true}})").ok);
  ASSERT_TRUE(h.sink->wait_for_count("mtr://update", 1, 30s));
  ASSERT_TRUE(
      h.call("start_mtr", R"({"target":"127.0.0.2","options":{"protocol":"udp","unprivileged":true}})").ok);
  auto from_second = [](const std::vector<testkit::RecordedEvent>& ev) {
    std::size_t n = 0;
    for (const auto& e : ev) n += e.name == "mtr://update" && e.payload["target"] == "127.0.0.2";
    return n;
  };
  // Two rounds of the second: the first's round in flight has ended by then.
  ASSERT_TRUE(h.sink->wait_until([&](const auto& ev) { return from_second(ev) >= 2; }, 10s));
  // Once the second has spoken, the first is silent.
  bool second_spoke = false;
  for (const auto& e : h.sink->events("mtr://update")) {
    if (e.payload["target"] == "127.0.0.2")
      second_spoke = true;
    else
      EXPECT_FALSE(second_spoke) << e.payload;
  }
  EXPECT_EQ(h.sink->count("mtr://stopped"), 0u);
  ASSERT_TRUE(h.call("stop_mtr").ok);
  ASSERT_TRUE(h.sink->wait_for_count("mtr://stopped", 1, 30s));
}

TEST(MtrSession, RefusalsAndErrors) {
  testkit::Harness h(register_mtr_commands);
  EXPECT_EQ(h.call("start_mtr", R"({"target":"  ","options":{}})").error, "A target host or IP is required");
  EXPECT_EQ(h.call("start_mtr", R"({"target":"127.0.0.1","options":{"maxTtl":256}})").error,
            "invalid args `options` for command `start_mtr`: invalid value: integer `256`, expected u8");
  ASSERT_TRUE(h.call("stop_mtr").ok);  // nothing running: no event

  Answer a = h.call("start_mtr", R"({"target":"127.0.0.1","options":{"maxTtl":255,"protocol":null}})");
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_TRUE(h.sink->wait_for_count("mtr://error", 1, 30s));
  EXPECT_EQ(h.sink->events("mtr://error")[0].payload,
            (Json{{"message", "max_ttl 255 > 254"}, {"needsPrivilege", false}, {"run", a.value.at("run")}}));

  a = h.call(
      "start_mtr",
      R"({"target":"127.0.0.1","options":{"unprivileged":true,"protocol":"udp","interfaceName":"vx-no-such0"}})");
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(h.sink->wait_for_count("mtr://error", 2, 30s));
  Json err = h.sink->events("mtr://error")[1].payload;
  EXPECT_NE(err["message"].get<std::string>().find("vx-no-such0"), std::string::npos) << err;
  // Nothing follows an error: checked once a third start has failed too.
  ASSERT_TRUE(h.call("start_mtr", R"({"target":"127.0.0.1","options":{"maxTtl":255}})").ok);
  ASSERT_TRUE(h.sink->wait_for_count("mtr://error", 3, 30s));
  EXPECT_EQ(h.sink->count("mtr://update"), 0u);
  EXPECT_EQ(h.sink->count("mtr://stopped"), 0u);
}

TEST(MtrSession, Ipv6LiteralUsedAsIs) {
  testkit::Harness h(register_mtr_commands);
  Answer a =
      h.call("start_mtr", R"({"target":"::1","options":{"protocol":"tcp","unprivileged":true,"maxTtl":0}})");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value.at("targetIp"), "::1");
  ASSERT_TRUE(h.sink->wait_for_count("mtr://update", 1, 30s));
  Json up = h.sink->events("mtr://update")[0].payload;
  EXPECT_EQ(up["targetIp"], "::1");
  ASSERT_EQ(up["hops"].size(), 1u);
  EXPECT_EQ(up["hops"][0]["recv"], 1);
  h.call("stop_mtr");
  ASSERT_TRUE(h.sink->wait_for_count("mtr://stopped", 1, 30s));
}

TEST(MtrSession, StopRightAfterStartEndsStopped) {
  testkit::Harness h(register_mtr_commands);
  std::vector<Json> runs;
  for (std::size_t i = 1; i <= 5; ++i) {
    std::atomic<bool> answered{false};
    Json run;
    h.call_async("start_mtr", kLoopUdp, [&](Answer a) {
      run = a.value.at("run");
      answered = true;
    });
    ASSERT_TRUE(h.call("stop_mtr").ok);
    ASSERT_TRUE(testkit::eventually([&] { return answered.load(); }));
    runs.push_back(run);
    // A session replaced before its end is told ends silently: the next
    // starts once this one has ended.
    ASSERT_TRUE(h.sink->wait_for_count("mtr://stopped", i, 30s));
  }
  // Every session was stopped by the user, each says so once, and none of
  // them goes on probing: a leftover would have reported after the last
  // "stopped".
  two_rounds_elsewhere();
  std::vector<Json> ended;
  for (const auto& e : h.sink->events("mtr://stopped")) ended.push_back(e.payload.at("run"));
  EXPECT_EQ(ended, runs);
  EXPECT_EQ(h.sink->events().back().name, "mtr://stopped");
}
