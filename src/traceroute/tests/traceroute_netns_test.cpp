// The real traceroute program, run by the command host inside a namespace
// whose resolver is its own loopback: no lookup can leave it.
#include <gtest/gtest.h>

#include <thread>

#include "testkit/silent_resolver.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono_literals;

TEST(Traceroute, RealTracerouteInNamespace) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-tr");
  std::string etc = "/etc/netns/" + ns.name();
  testkit::must("mkdir -p " + etc + " && printf '127.0.0.1 localhost\\n' > " + etc +
                "/hosts && printf 'nameserver 127.0.0.1\\noptions timeout:1 attempts:1\\n' > " + etc +
                "/resolv.conf");
  struct Cleanup {
    std::string dir;
    ~Cleanup() { testkit::sh("rm -rf " + dir); }
  } cleanup{etc};
  testkit::CmdHost host(ns.exec_prefix());
  Answer a = host.call("start_traceroute", {{"options", {{"host", " 127.0.0.1 "}}}});
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_TRUE(host.events().wait_for_count("traceroute://stopped", 1, 20s));
  auto ups = host.events().events("traceroute://update");
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].payload["hop"], 1);
  EXPECT_EQ(ups[0].payload["hostname"], "localhost");
  EXPECT_EQ(ups[0].payload["ip"], "127.0.0.1");
  EXPECT_EQ(ups[0].payload["latencies"].size(), 3u);
}

// A name the name server never answers for: the start answers at the limit
// with the reason, instead of a run that stops without a word.
TEST(Traceroute, NameUnansweredWithinTheLimit) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::SilentResolverNs ns("vx-tr-dns");
  ASSERT_TRUE(ns.ready());
  testkit::CmdHost host(ns.exec_prefix());
  auto t0 = std::chrono::steady_clock::now();
  Answer a = host.call("start_traceroute", {{"options", {{"host", "stuck.vx-test"}}}});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 20s);  // short of the resolver's own 30 s
  EXPECT_EQ(a.error, "Could not resolve stuck.vx-test within 5 s");
  EXPECT_EQ(host.events().count("traceroute://stopped"), 0u);
}

// A stop while the name is still being looked up ends the run: the start
// answers at once, with no error then or later, and nothing is started.
TEST(Traceroute, StopDuringTheLookupEndsTheRunQuietly) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::SilentResolverNs ns("vx-tr-stop");
  ASSERT_TRUE(ns.ready());
  testkit::CmdHost host(ns.exec_prefix());
  auto id = host.send("start_traceroute", {{"options", {{"host", "stuck.vx-test"}}}});
  // The stop comes once the lookup is under way: its question is out.
  ASSERT_TRUE(testkit::eventually(
      [&] { return ns.ns().run("ss -Hun dst 127.0.0.1:53 | grep -q .").exit_code() == 0; }, 30s));
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(host.call("stop_traceroute").ok);
  Answer a = host.wait_answer(id, 30s);
  // Answered by the stop, well before the lookup's own 5 s limit.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2500ms);
  EXPECT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, (Json{{"run", 1}}));
  std::this_thread::sleep_for(5s);  // past the lookup's limit
  EXPECT_EQ(host.events().count("traceroute://error"), 0u);
  // The stop told the run's end, once.
  EXPECT_EQ(host.events().count("traceroute://stopped"), 1u);
  EXPECT_EQ(host.close_and_wait(), 0);
}
