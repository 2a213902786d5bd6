#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testkit/testkit_host.hpp"
#include "util/text.hpp"

using namespace vx;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// The namespace's own resolv.conf (ip netns exec mounts it over /etc's),
// removed however the test ends.
struct NsResolvConf {
  std::string dir;
  NsResolvConf(const testkit::NetNs& ns, const std::string& text) : dir("/etc/netns/" + ns.name()) {
    fs::create_directories(dir);
    std::ofstream(dir + "/resolv.conf") << text;
  }
  ~NsResolvConf() { fs::remove_all(dir); }
};

}  // namespace

// A /24 whose peer namespace holds listeners on .2, .10 and .250, a host at
// .3 that only answers ARP, and a DNS server (dnsmasq) that also names .50,
// where nothing lives; the same again in a process allowed few descriptors.
TEST(SweepNet, ListenersSilentHostAndNames) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs client("vx-swc"), peer("vx-swp");
  std::string tag = std::to_string(::getpid() % 100000);
  std::string vc = "sc" + tag, vp = "sp" + tag;
  testkit::must("ip link add " + vc + " netns " + client.name() + " type veth peer name " + vp + " netns " +
                peer.name());
  client.must("ip link set lo up && ip addr add 10.88.0.1/24 dev " + vc + " && ip link set " + vc + " up");
  peer.must("ip link set lo up && ip link set " + vp +
            " up && for a in 2 3 10 250; do ip addr add 10.88.0.$a/24 dev " + vp + "; done");
  peer.must(
      "nft add table ip t && nft add chain ip t in '{ type filter hook input priority 0; }' && "
      "nft add rule ip t in ip daddr 10.88.0.3 meta l4proto tcp drop");
  std::string mac = trim(peer.run("cat /sys/class/net/" + vp + "/address").out);

  std::string dir = testkit::make_temp_dir("vx-sweep");
  NsResolvConf conf(client, "nameserver 10.88.0.2\n");
  SpawnOptions quiet{Stdio::Null, Stdio::Null, Stdio::Null, {}};
  std::vector<std::string> argv = peer.exec_prefix();
  for (std::string a : std::initializer_list<std::string>{
           "dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--user=root", "--no-resolv", "--no-hosts",
           "--listen-address=10.88.0.2", "--bind-interfaces", "--pid-file=" + dir + "/pid",
           "--host-record=web.vx.test,10.88.0.2", "--host-record=silent.vx.test,10.88.0.3",
           "--host-record=late.vx.test,10.88.0.250", "--ptr-record=50.0.88.10.in-addr.arpa,ghost.vx.test"})
    argv.push_back(a);
  auto dns = testkit::start(argv, quiet);
  ASSERT_TRUE(dns);
  argv = peer.exec_prefix();
  argv.insert(argv.end(), {"socat", "TCP4-LISTEN:8080,fork,reuseaddr", "EXEC:/bin/true"});
  auto web = testkit::start(argv, quiet);
  ASSERT_TRUE(web);
  ASSERT_EQ(
      peer.run("for i in $(seq 50); do ss -ltn | grep -q ':8080 ' && ss -lun | grep -q ':53 ' && exit 0; "
               "sleep 0.1; done; exit 1")
          .exit_code(),
      0);

  Json want = Json::array();
  want.push_back(Json{{"ip", "10.88.0.2"}, {"hostname", "web.vx.test"}, {"mac", mac}, {"openPorts", {8080}}});
  want.push_back(
      Json{{"ip", "10.88.0.3"}, {"hostname", "silent.vx.test"}, {"mac", mac}, {"openPorts", Json::array()}});
  want.push_back(Json{{"ip", "10.88.0.10"}, {"hostname", nullptr}, {"mac", mac}, {"openPorts", {8080}}});
  want.push_back(
      Json{{"ip", "10.88.0.250"}, {"hostname", "late.vx.test"}, {"mac", mac}, {"openPorts", {8080}}});
  for (const char* limit : {"--nofile=1024:1024", "--nofile=40:40"}) {
    std::vector<std::string> prefix = client.exec_prefix();
    prefix.insert(prefix.end(), {"prlimit", limit});
    testkit::CmdHost host(prefix);
    auto a = host.call("subnet_sweep", Json{{"cidr", " 10.88.0.99/24 "}, {"ports", {8080, 22, 8080}}}, 60s);
    ASSERT_TRUE(a.ok) << limit << ": " << a.error;
    EXPECT_EQ(a.value, want) << limit << ": " << a.value.dump(1);
  }
  web->kill_and_reap();
  dns->kill_and_reap();
  fs::remove_all(dir);
}

// Without a reachable name server the sweep still answers, names left null.
TEST(SweepNet, DeadResolverLeavesNamesNull) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs ns("vx-swl");
  ns.must("ip link set lo up");
  NsResolvConf conf(ns, "nameserver 127.0.0.1\n");
  SpawnOptions quiet{Stdio::Null, Stdio::Null, Stdio::Null, {}};
  std::vector<std::string> argv = ns.exec_prefix();
  argv.insert(argv.end(), {"socat", "TCP4-LISTEN:8081,bind=127.0.0.1,fork,reuseaddr", "EXEC:/bin/true"});
  auto web = testkit::start(argv, quiet);
  ASSERT_TRUE(web);
  ASSERT_EQ(ns.run("for i in $(seq 50); do ss -ltn | grep -q ':8081 ' && exit 0; sleep 0.1; done; exit 1")
                .exit_code(),
            0);
  testkit::CmdHost host(ns.exec_prefix());
  auto a = host.call("subnet_sweep", Json{{"cidr", "127.0.0.1/32"}, {"ports", {8081}}});
  web->kill_and_reap();
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, Json::parse(R"([{"ip":"127.0.0.1","hostname":null,"mac":null,"openPorts":[8081]}])"));
}

// A process allowed few descriptors sweeps a block of more hosts than it may
// hold sockets at once, with the same answer as one allowed many.
TEST(SweepNet, FewDescriptorsSweepEveryHost) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs ns("vx-swf");
  ns.must("ip link set lo up");
  NsResolvConf conf(ns, "nameserver 127.0.0.1\n");
  SpawnOptions quiet{Stdio::Null, Stdio::Null, Stdio::Null, {}};
  std::vector<std::unique_ptr<Child>> webs;
  for (const char* at : {"127.0.0.5", "127.0.0.100"}) {
    std::vector<std::string> argv = ns.exec_prefix();
    argv.insert(argv.end(),
                {"socat", std::string("TCP4-LISTEN:8082,bind=") + at + ",fork,reuseaddr", "EXEC:/bin/true"});
    webs.push_back(testkit::start(argv, quiet));
    ASSERT_TRUE(webs.back());
  }
  ASSERT_EQ(
      ns.run(
            "for i in $(seq 50); do [ $(ss -ltn | grep -c ':8082 ') = 2 ] && exit 0; sleep 0.1; done; exit 1")
          .exit_code(),
      0);
  auto want = Json::parse(R"([{"ip":"127.0.0.5","hostname":null,"mac":null,"openPorts":[8082]},
                              {"ip":"127.0.0.100","hostname":null,"mac":null,"openPorts":[8082]}])");
  for (const char* limit : {"--nofile=1024:1024", "--nofile=40:40"}) {
    std::vector<std::string> prefix = ns.exec_prefix();
    prefix.insert(prefix.end(), {"prlimit", limit});
    testkit::CmdHost host(prefix);
    auto a = host.call("subnet_sweep", Json{{"cidr", "127.0.0.0/25"}, {"ports", {8082, 8083}}}, 60s);
    ASSERT_TRUE(a.ok) << limit << ": " << a.error;
    EXPECT_EQ(a.value, want) << limit << ": " << a.value.dump();
  }
  for (auto& w : webs) w->kill_and_reap();
}

// Hardware addresses come from the kernel's neighbour table: a static
// neighbour is reported with no program named arp anywhere on PATH, while
// the addresses the probes left incomplete are not. The kernel's table is
// shared by every namespace, and its forced clean-up drops noarp entries
// when other tests fill it; extern_learn keeps this one out of that.
TEST(SweepNet, NeighbourTableWithoutArpProgram) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs ns("vx-swn");
  ns.must(
      "ip link set lo up && ip link add na type veth peer name nb && ip addr add 10.89.0.1/28 dev na && "
      "ip link set na up && ip link set nb up && "
      "ip neigh add 10.89.0.7 lladdr 02:AA:bb:0c:dd:07 dev na nud permanent && "
      "ip neigh add 10.89.0.9 lladdr 02:aa:bb:0c:dd:09 dev na nud noarp extern_learn");
  NsResolvConf conf(ns, "nameserver 127.0.0.1\n");
  std::string empty = testkit::make_temp_dir("vx-sweep-path");
  std::vector<std::string> prefix = ns.exec_prefix();
  prefix.insert(prefix.end(), {"env", "PATH=" + empty});
  ASSERT_FALSE(ns.run("env PATH=" + empty + " sh -c 'command -v arp'").success());
  testkit::CmdHost host(prefix);
  auto a = host.call("subnet_sweep", Json{{"cidr", "10.89.0.0/28"}, {"ports", {9}}}, 60s);
  fs::remove_all(empty);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value,
            Json::parse(R"([{"ip":"10.89.0.7","hostname":null,"mac":"02:aa:bb:0c:dd:07","openPorts":[]},
                                     {"ip":"10.89.0.9","hostname":null,"mac":"02:aa:bb:0c:dd:09","openPorts":[]}])"))
      << a.value.dump();
}

// Hosts times ports above the bound is refused before any probe goes out.
TEST(SweepNet, RefusesTooManyProbes) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs ns("vx-swb");
  ns.must("ip link set lo up");
  Json ports = Json::array();
  for (int p = 1; p <= 300; ++p) ports.push_back(p);
  testkit::CmdHost host(ns.exec_prefix());
  auto a = host.call("subnet_sweep", Json{{"cidr", "127.0.0.0/24"}, {"ports", ports}});
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.error,
            "A sweep of 254 hosts and 300 ports is 76200 probes (limit 65536). Use a smaller block or fewer "
            "ports.");
}
