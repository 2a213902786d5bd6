/*
 * Builds network namespaces where a name server or a name's first address stays silent, and runs a
 * single test of this same binary inside them. The constructors write the files under /etc/netns
 * before running a command in the namespace, so that the command already sees them. ready_ takes
 * the outcome of that setup.
 */
#include "testkit/silent_resolver.hpp"

#include <filesystem>
#include <fstream>

namespace vx::testkit {

namespace fs = std::filesystem;

SilentResolverNs::SilentResolverNs(const std::string& base) : ns_(base) {
  // `ip netns exec` mounts the files of this folder over /etc's.
  etc_ = "/etc/netns/" + ns_.name();
  fs::create_directories(etc_);
  // The longest wait glibc allows per query, so a lookup hangs far past
  // every limit under test.
  std::ofstream(etc_ + "/resolv.conf") << "nameserver 127.0.0.1\noptions timeout:30 attempts:2\n";
  std::ofstream(etc_ + "/hosts") << "127.0.0.1 localhost " << kHostsName << "\n::1 localhost\n";
  auto argv = ns_.exec_prefix();
  // socat takes the queries and discards them. With the port bound, the sender gets no "port
  // unreachable" either, which could end the lookup early.
  argv.insert(argv.end(), {"socat", "-u", "UDP4-RECV:53,bind=127.0.0.1,reuseaddr", "OPEN:/dev/null"});
  server_ = start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  if (!server_) return;
  // A spawned socat may not have bound its port yet, so this looks up to 100 times, 0.05 s apart.
  auto listening =
      ns_.run("for i in $(seq 100); do ss -lun | grep -q 127.0.0.1:53 && exit 0; sleep 0.05; done; exit 1");
  ready_ = listening.success();
  EXPECT_TRUE(ready_) << "the silent name server did not start";
}

namespace {

::testing::AssertionResult run_inside(const NetNs& ns, const std::string& name,
                                      std::chrono::milliseconds limit) {
  auto argv = ns.exec_prefix();
  // The link is resolved here, since in the child it would name another program. The second flag
  // is needed because DISABLED_ tests are otherwise left out.
  argv.insert(argv.end(), {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name,
                           "--gtest_also_run_disabled_tests"});
  auto r = run_capture(argv, limit);
  // A skipped test also exits with success, so the output must say that one test passed.
  if (r.success() && r.out.find("[  PASSED  ] 1 test") != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << " inside the namespace:\n" << r.out << r.err;
}

}  // namespace

::testing::AssertionResult SilentResolverNs::run_test_inside(const std::string& name,
                                                             std::chrono::milliseconds limit) const {
  return run_inside(ns_, name, limit);
}

DroppedFirstAddressNs::DroppedFirstAddressNs(const std::string& base) : ns_(base) {
  etc_ = "/etc/netns/" + ns_.name();
  fs::create_directories(etc_);
  std::ofstream(etc_ + "/hosts") << "::1 " << kName << "\n127.0.0.1 localhost " << kName << "\n";
  auto r = ns_.run(
      "ip link set lo up && nft add table inet t && "
      "nft add chain inet t in '{ type filter hook input priority 0; }' && "
      "nft add rule inet t in meta l4proto tcp ip6 daddr ::1 drop");
  ready_ = r.success();
  EXPECT_TRUE(ready_) << "the namespace could not be set up: " << r.out << r.err;
}

DroppedFirstAddressNs::~DroppedFirstAddressNs() {
  std::error_code ec;
  fs::remove_all(etc_, ec);
}

::testing::AssertionResult DroppedFirstAddressNs::run_test_inside(const std::string& name,
                                                                  std::chrono::milliseconds limit) const {
  return run_inside(ns_, name, limit);
}

SilentResolverNs::~SilentResolverNs() {
  // The server runs inside the namespace, so it ends here, before ns_ is destroyed with the
  // members.
  if (server_) server_->kill_and_reap();
  std::error_code ec;
  fs::remove_all(etc_, ec);
}

}  // namespace vx::testkit
