// Servers that drip their answers are given up on at one overall limit,
// with a plain text. The servers and the lookups run in a namespace of
// their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "whois/whois.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

class Drip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testkit::can_use_netns()) return;
    ns = new testkit::NetNs("vx-whoisdrip");
    ns->must("ip link set lo up");
    dir = testkit::make_temp_dir("vx-whois-drip");
    std::vector<std::string> argv = ns->exec_prefix();
    argv.insert(argv.end(), {"/usr/bin/python3", testkit::source_path("src/whois/tests/drip_servers.py"),
                             dir + "/ready"});
    server = testkit::start(argv).release();
    ASSERT_TRUE(server);
    for (int i = 0; i < 200 && !std::filesystem::exists(dir + "/ready"); ++i)
      std::this_thread::sleep_for(25ms);
    // The lookups run on this thread: it joins the namespace, and leaves at the end.
    home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    int there = ::open(("/var/run/netns/" + ns->name()).c_str(), O_RDONLY | O_CLOEXEC);
    entered = home >= 0 && there >= 0 && ::setns(there, CLONE_NEWNET) == 0;
    if (there >= 0) ::close(there);
  }
  static void TearDownTestSuite() {
    if (entered) (void)::setns(home, CLONE_NEWNET);
    if (home >= 0) ::close(home);
    if (server) server->kill_and_reap();
    delete server;
    delete ns;
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  void SetUp() override {
    if (!server || !entered) GTEST_SKIP() << "needs root for network namespaces";
  }
  static inline testkit::NetNs* ns = nullptr;
  static inline Child* server = nullptr;
  static inline int home = -1;
  static inline bool entered = false;
  static inline std::string dir;
};

TEST_F(Drip, WhoisReplyTwoBytesASecond) {
  Fetch f = whois_tcp_query("127.0.0.1", "example.test", Deadline(2s));
  EXPECT_FALSE(f.ok);
  EXPECT_EQ(f.text, "The WHOIS server did not answer within 2 s");
}

TEST_F(Drip, RdapHandshakeTwoBytesASecond) {
  WhoisSettings s{"127.0.0.1", "127.0.0.1", ""};
  Fetch f = rdap_https_get(s, "127.0.0.1", "/ip/10.0.0.1", Deadline(2s));
  EXPECT_FALSE(f.ok);
  EXPECT_EQ(f.text, "The RDAP server did not answer within 2 s");
}

}  // namespace
