#include <filesystem>

#include <gtest/gtest.h>

#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono_literals;

TEST(CmdHost, PingThroughTheHostAndCleanExit) {
  testkit::CmdHost host;
  Answer a = host.call("start_ping", Json{{"options", {{"host", "127.0.0.1"}, {"count", 1}}}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_TRUE(host.events().wait_for_count("ping://stopped", 1, 10s));
  EXPECT_EQ(host.call("no_such_cmd").error, "Command no_such_cmd not found");
  // A stream still running at end of input is stopped; the host exits 0.
  ASSERT_TRUE(host.call("start_ping", Json{{"options", {{"host", "127.0.0.1"}}}}).ok);
  EXPECT_EQ(host.close_and_wait(), 0);
}

TEST(CmdHost, RunsInsideANetworkNamespace) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-core");
  testkit::CmdHost host(ns.exec_prefix());
  Answer a = host.call("start_ping", Json{{"options", {{"host", "127.0.0.1"}, {"count", 1}}}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_TRUE(host.events().wait_for_count("ping://stopped", 1, 10s));
  EXPECT_EQ(host.close_and_wait(), 0);
}

// Started with standard input kept and standard error closed: descriptor 2
// is /dev/null, not the first file or socket the process opened.
TEST(CmdHost, ClosedStandardErrorIsReopenedOnDevNull) {
  testkit::CmdHost host({"sh", "-c", "exec \"$0\" \"$@\" 2>&-"});
  ASSERT_TRUE(host.call("list_interfaces").ok);
  auto target = std::filesystem::read_symlink("/proc/" + std::to_string(host.pid()) + "/fd/2");
  EXPECT_EQ(target, "/dev/null");
  EXPECT_EQ(host.close_and_wait(), 0);
}
