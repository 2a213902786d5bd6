#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "scan/scan.hpp"
#include "testkit/silent_resolver.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono;
using namespace std::chrono_literals;

// Listeners, a closed port, a port whose SYNs are dropped and one a filter
// rejects with an ICMP error, all on the loopback of a namespace of our own.
TEST(PortScanNet, OpenClosedAndDropped) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs ns("vx-scan");
  ns.must("ip link set lo up");
  ns.must(
      "nft add table inet t && nft add chain inet t in '{ type filter hook input priority 0; }' && "
      "nft add rule inet t in tcp dport 7003 drop && "
      "nft add rule inet t in tcp dport 7005 reject with icmp type admin-prohibited");
  std::vector<std::unique_ptr<Child>> peers;
  for (int port : {7001, 7002, 7003}) {
    std::vector<std::string> argv = ns.exec_prefix();
    argv.insert(argv.end(),
                {"socat", "TCP4-LISTEN:" + std::to_string(port) + ",fork,reuseaddr", "EXEC:/bin/true"});
    peers.push_back(testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}}));
    ASSERT_TRUE(peers.back());
  }
  ASSERT_EQ(
      ns.run("for i in $(seq 50); do ss -ltn | grep -q 7003 && exit 0; sleep 0.1; done; exit 1").exit_code(),
      0);

  testkit::CmdHost host(ns.exec_prefix());
  auto t0 = steady_clock::now();
  auto a =
      host.call("port_scan",
                Json{{"target", "127.0.0.1"}, {"ports", {7003, 7001, 7004, 7005, 7002}}, {"timeoutMs", 300}});
  auto took = steady_clock::now() - t0;
  ASSERT_TRUE(a.ok) << a.error;
  // 7003 listens but its SYNs are dropped: it times out as filtered, apart
  // from 7004, which nothing listens on; 7005's ICMP error is a filter too.
  Json want = Json::parse(R"([
    {"port":7001,"open":true,"service":null,"state":"open"},
    {"port":7002,"open":true,"service":null,"state":"open"},
    {"port":7003,"open":false,"service":null,"state":"filtered"},
    {"port":7004,"open":false,"service":null,"state":"closed"},
    {"port":7005,"open":false,"service":null,"state":"filtered"}])");
  EXPECT_EQ(a.value, want);
  EXPECT_GE(took, milliseconds(290));
  // Names resolve through the system resolver; here nothing can leave the
  // namespace, so an unknown name fails locally.
  a = host.call("port_scan", Json{{"target", "localhost"}, {"ports", {7001}}, {"timeoutMs", 300}});
  ASSERT_TRUE(a.ok) << a.error;  // which loopback family comes first depends on /etc/hosts
  EXPECT_EQ(a.value[0]["port"], 7001);
  a = host.call("port_scan", Json{{"target", "host.invalid"}, {"ports", {1}}, {"timeoutMs", 50}});
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.error.rfind("Could not resolve 'host.invalid': ", 0), 0u) << a.error;
  // What cannot be a host name is not looked up at all.
  a = host.call("port_scan", Json{{"target", "host.invalid:22"}, {"ports", {1}}, {"timeoutMs", 50}});
  EXPECT_EQ(a.error, "Invalid domain name: host.invalid:22");
  for (auto& p : peers) p->kill_and_reap();
}

// A process allowed few descriptors scans more ports than it may hold at once
// (the prober's own cases, none free among them, are in scan_test).
TEST(PortScanNet, FewDescriptorsScanEveryPort) {
  testkit::CmdHost host({"prlimit", "--nofile=48:48"});
  Json ports = Json::array();
  for (int p = 1; p <= 200; ++p) ports.push_back(p);
  auto a = host.call("port_scan", Json{{"target", "127.0.0.1"}, {"ports", ports}, {"timeoutMs", 200}});
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.value.size(), 200u);
  for (std::size_t i = 0; i < 200; ++i) EXPECT_EQ(a.value[i]["port"], i + 1);
}

// With a name server that never answers, a name fails at the lookup's limit
// with a plain text, and names another tool cannot resolve do not hold up
// the scan's own lookup of a hosts-file name.
TEST(PortScanNet, SilentResolver) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::SilentResolverNs ns("vx-scan-dns");
  ASSERT_TRUE(ns.ready());
  testkit::CmdHost host(ns.exec_prefix());
  auto t0 = steady_clock::now();
  auto a =
      host.call("port_scan", Json{{"target", "silent.vx-test"}, {"ports", {22}}, {"timeoutMs", 100}}, 60s);
  EXPECT_LT(steady_clock::now() - t0, 20s);  // the limit is 10 s, the resolver's own 30 s
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.error, "Could not resolve silent.vx-test within 10 s");

  Json targets = Json::array();
  for (int i = 0; i < 50; ++i)
    targets.push_back({{"id", std::to_string(i)},
                       {"label", "x"},
                       {"host", "stuck" + std::to_string(i) + ".vx-test"},
                       {"port", 443},
                       {"proto", "tcp"}});
  auto stuck = host.send("vc_reachability", Json{{"targets", targets}});
  t0 = steady_clock::now();
  a = host.call("port_scan",
                Json{{"target", testkit::SilentResolverNs::kHostsName}, {"ports", {1}}, {"timeoutMs", 100}});
  EXPECT_LT(steady_clock::now() - t0, 5s);  // well before the lookup's 10 s limit
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value[0]["open"], false);
  EXPECT_TRUE(host.wait_answer(stuck, 30s).ok);
}

// More stuck scans than the scan's threads: a name the hosts file gives is
// scanned at once all the same, and each stuck one ends by its own limit,
// counted from when it was asked.
TEST(PortScanNet, StuckScansEndByTheirLimitAndHoldUpNoOther) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::SilentResolverNs ns("vx-scan-stuck");
  ASSERT_TRUE(ns.ready());
  testkit::CmdHost host(ns.exec_prefix());
  auto t0 = steady_clock::now();
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 50; ++i)
    ids.push_back(host.send(
        "port_scan",
        Json{{"target", "stuck" + std::to_string(i) + ".vx-test"}, {"ports", {22}}, {"timeoutMs", 100}}));
  auto t1 = steady_clock::now();
  auto a =
      host.call("port_scan",
                Json{{"target", testkit::SilentResolverNs::kHostsName}, {"ports", {1}}, {"timeoutMs", 100}});
  EXPECT_LT(steady_clock::now() - t1, 5s);  // well before the lookup's 10 s limit
  ASSERT_TRUE(a.ok) << a.error;
  for (int i = 0; i < 50; ++i) {
    a = host.wait_answer(ids[static_cast<std::size_t>(i)], 30s);
    EXPECT_LT(steady_clock::now() - t0, 15s) << i;  // the limit is 10 s, short of a second one
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.error, "Could not resolve stuck" + std::to_string(i) + ".vx-test within 10 s");
  }
}

// Run by the test below inside a namespace whose hosts file is a FIFO: any
// blocking read of it waits until the test writes the file.
TEST(PortScanNet, DISABLED_DispatchReadsNoSystemFiles) {
  testkit::Harness h(register_scan_commands);
  std::promise<Answer> answered;
  auto t0 = steady_clock::now();
  h.call_async("port_scan", R"({"target":"fifo.vx-test","ports":[9],"timeoutMs":100})",
               [&](Answer a) { answered.set_value(std::move(a)); });
  // The call was handed on without a look at the hosts file: a look would
  // wait for the write below, on this thread, for ever.
  EXPECT_LT(steady_clock::now() - t0, 10s);
  // Nor does the lookups' loop wait on the file: another call goes through
  // it meanwhile.
  Answer other = h.call("port_scan", R"({"target":"127.0.0.1","ports":[9],"timeoutMs":100})", 30s);
  ASSERT_TRUE(other.ok) << other.error;
  std::ofstream("/etc/hosts") << "127.0.0.1 fifo.vx-test\n";
  auto got = answered.get_future();
  ASSERT_EQ(got.wait_for(30s), std::future_status::ready);
  Answer a = got.get();
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value[0]["open"], false);
}

// The lookup a command starts at dispatch runs on the lookups' own loop, not
// on the dispatching thread (in the window, the main thread).
TEST(PortScanNet, DispatchReadsNoSystemFiles) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs ns("vx-scan-fifo");
  ns.must("ip link set lo up");
  std::string etc = "/etc/netns/" + ns.name();
  testkit::must("mkdir -p " + etc + " && mkfifo " + etc + "/hosts");
  auto argv = ns.exec_prefix();
  argv.insert(argv.end(), {std::filesystem::read_symlink("/proc/self/exe").string(),
                           "--gtest_filter=PortScanNet.DISABLED_DispatchReadsNoSystemFiles",
                           "--gtest_also_run_disabled_tests"});
  auto r = run_capture(argv, 90s);
  testkit::sh("rm -rf " + etc);
  EXPECT_TRUE(r.success() && r.out.find("[  PASSED  ] 1 test") != std::string::npos) << r.out << r.err;
}
