// Servers that drip their answers are given up on at one overall limit,
// with a plain text. The servers and the lookups run in a namespace of
// their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "testkit/silent_resolver.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "util/test_settings.hpp"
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
    for (int i = 0; i < 1200 && !std::filesystem::exists(dir + "/ready"); ++i)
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
  auto f = whois_tcp_query("127.0.0.1", "example.test", Deadline(2s));
  EXPECT_FALSE(f);
  EXPECT_EQ(f.error().text, "The WHOIS server did not answer within 2 s");
}

TEST_F(Drip, RdapHandshakeTwoBytesASecond) {
  WhoisSettings s{"127.0.0.1", "127.0.0.1", ""};
  auto f = rdap_https_get(s, "127.0.0.1", "/ip/10.0.0.1", Deadline(2s));
  EXPECT_FALSE(f);
  EXPECT_EQ(f.error().text, "The RDAP server did not answer within 2 s");
}

}  // namespace

// A name server that never answers: a domain's lookup, RDAP and the WHOIS
// fallback together, ends at its one limit, and the texts say which.
TEST(WhoisSilentResolver, DomainLookupKeepsOneLimit) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  if (!vx::test_settings_enabled()) GTEST_SKIP() << "needs a build with VX_TEST_SETTINGS=ON";
  testkit::SilentResolverNs ns("vx-whois-dns");
  ASSERT_TRUE(ns.ready());
  testkit::CmdHost host(ns.exec_prefix(), {"VX_RDAP_HOST=rdap.vx-test", "VX_WHOIS_IANA_HOST=whois.vx-test"});
  auto t0 = std::chrono::steady_clock::now();
  auto a = host.call("whois_lookup", Json{{"query", "example.test"}}, 90s);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(took, kDomainLookupLimit + 5s);
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(
      a.error,
      "RDAP failed (Could not resolve rdap.vx-test within 10 s); WHOIS fallback failed (Could not resolve "
      "whois.vx-test within 20 s)");
}
