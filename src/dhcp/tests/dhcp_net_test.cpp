/*
 * Runs the dhcp_probe command in network namespaces against real dnsmasq servers. DhcpLan gives
 * the client namespace a bridge and joins each server's namespace to it by a veth pair; a test
 * adds servers, starts the command host inside the client namespace and checks its JSON. The cases
 * run from a silent network over one and two servers to an ordinary user with and without the
 * capture program's capability. Tests skip where namespaces cannot be used.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// A client namespace whose bridge reaches one namespace per DHCP server.
struct DhcpLan {
  // Members are destroyed in reverse order, so the server namespaces go before the client's, and
  // the destructor body has stopped the daemons before either.
  testkit::NetNs client{"vx-dhcpc"};
  std::vector<std::unique_ptr<testkit::NetNs>> servers;
  std::vector<std::unique_ptr<Child>> daemons;
  std::string dir = testkit::make_temp_dir("vx-dhcp");

  DhcpLan() {
    client.must(
        "ip link set lo up && ip link add br0 type bridge && ip addr add 10.66.0.9/24 dev br0 && "
        "ip link set br0 up && ip route add default dev br0");
  }
  ~DhcpLan() {
    // The daemons keep their pid and lease files in dir, so they must be gone before it is
    // removed.
    for (auto& d : daemons) d->kill_and_reap();
    fs::remove_all(dir);
  }
  // Server n has the address 10.66.0.n and leases from 100+20n to 110+20n: 120 to 130 for server
  // 1, 140 to 150 for server 2. The ranges stay apart, and n must be 1 to 7 for them to fit in the
  // last byte.
  void add_server(int n) {
    auto ns = std::make_unique<testkit::NetNs>("vx-dhcps" + std::to_string(n));
    // The remainder keeps the interface names within the kernel's 15 characters: "dc99999x1" has
    // 9.
    std::string tag = std::to_string(::getpid() % 100000) + "x" + std::to_string(n);
    std::string c = "dc" + tag, s = "ds" + tag;
    // Each end is created directly in its own namespace, so neither has to be moved afterwards.
    testkit::must("ip link add " + c + " netns " + client.name() + " type veth peer name " + s + " netns " +
                  ns->name());
    client.must("ip link set " + c + " master br0 && ip link set " + c + " up");
    std::string ip = "10.66.0." + std::to_string(n);
    ns->must("ip link set lo up && ip addr add " + ip + "/24 dev " + s + " && ip link set " + s + " up");
    std::vector<std::string> argv = ns->exec_prefix();
    std::string base = "10.66.0." + std::to_string(100 + 20 * n);
    // The host's own dnsmasq configuration is kept out and DNS is off with port 0. --no-daemon
    // keeps the process in the foreground, where kill_and_reap can reach it, and --no-ping drops
    // the address check that would delay an offer.
    for (std::string a : std::initializer_list<std::string>{
             "dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--port=0", "--user=root",
             "--bind-interfaces", "--interface=" + s, "--dhcp-authoritative", "--no-ping",
             "--pid-file=" + dir + "/pid" + std::to_string(n),
             "--dhcp-leasefile=" + dir + "/leases" + std::to_string(n),
             "--dhcp-range=" + base + ",10.66.0." + std::to_string(110 + 20 * n) + ",255.255.255.0,600",
             "--dhcp-option=option:router," + ip, "--dhcp-option=option:dns-server,10.66.0.53,10.66.0.54"})
      argv.push_back(a);
    daemons.push_back(testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}}));
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(daemons.back());
    // Waits up to 50 times 0.1 s for the server to listen on port 67. The probe sends a single
    // DISCOVER, so one sent too early would be lost.
    ASSERT_EQ(ns->run("for i in $(seq 50); do ss -lun | grep -q ':67 ' && exit 0; sleep 0.1; done; exit 1")
                  .exit_code(),
              0);
    servers.push_back(std::move(ns));
  }
};

}  // namespace

TEST(DhcpProbeNet, OneAndTwoServers) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  DhcpLan lan;
  testkit::CmdHost none(lan.client.exec_prefix());
  auto t0 = steady_clock::now();
  // Zero is raised to the 500 ms minimum; the duration check below leaves 10 ms of slack. Silence
  // is a success with an empty list, not an error.
  auto a = none.call("dhcp_probe", Json{{"timeoutMs", 0}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, Json::array());
  EXPECT_GE(steady_clock::now() - t0, milliseconds(490));

  lan.add_server(1);
  a = none.call("dhcp_probe", Json{{"timeoutMs", 1500}});
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.value.size(), 1u) << a.value.dump();
  const Json& o = a.value[0];
  EXPECT_EQ(o["serverIp"], "10.66.0.1");
  EXPECT_EQ(o["subnet"], "255.255.255.0");
  EXPECT_EQ(o["router"], "10.66.0.1");
  EXPECT_EQ(o["dns"], Json({"10.66.0.53", "10.66.0.54"}));
  EXPECT_EQ(o["leaseSecs"], 600);
  std::string offered = o["offeredIp"];
  EXPECT_EQ(offered.rfind("10.66.0.1", 0), 0u) << offered;

  lan.add_server(2);
  a = none.call("dhcp_probe", Json{{"timeoutMs", 1500}});
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.value.size(), 2u) << a.value.dump();
  // Compared as a set, because either server may answer first.
  std::set<std::string> servers{a.value[0]["serverIp"], a.value[1]["serverIp"]};
  EXPECT_EQ(servers, (std::set<std::string>{"10.66.0.1", "10.66.0.2"}));
}

// Where neither the capture program nor a socket of our own can reach the
// wire, the probe says so and names the fix, instead of an empty list that
// reads as "no DHCP server".
TEST(DhcpProbeNet, NoPermissionNamesTheFix) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs ns("vx-dhcpu");
  testkit::ProgramCopies bin({"vextorin-cmdhost", "vextorin-capture"});
  // Besides the user and groups, the bounding set is emptied, so that no exec further down can
  // gain a capability from a program file.
  std::vector<std::string> prefix = ns.exec_prefix();
  // The appended path of the built host becomes $0 and is ignored.
  for (const std::string& a :
       {std::string("setpriv"), std::string("--reuid=65534"), std::string("--regid=65534"),
        std::string("--clear-groups"), std::string("--inh-caps=-all"), std::string("--bounding-set=-all"),
        std::string("sh"), std::string("-c"), "exec " + bin.path("vextorin-cmdhost")})
    prefix.push_back(a);
  testkit::CmdHost host(prefix, {"XDG_DATA_HOME=/tmp"});
  auto a = host.call("dhcp_probe", Json{{"timeoutMs", 500}});
  ASSERT_FALSE(a.ok);
  // Binding port 68 without the privilege gives EACCES, the 13 in this text.
  EXPECT_EQ(a.error,
            "Could not listen for DHCP offers: Permission denied (os error 13). The DHCP probe needs packet "
            "capture access: choose \"Grant packet capture access\" on the Switch Discovery page, then probe "
            "again.");
}

// An ordinary user probes through the capture program once it holds what
// the permission fix grants (set here on a copy of the programs); without
// it, the answer names the fix.
TEST(DhcpProbeNet, OrdinaryUserThroughTheCaptureProgram) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  DhcpLan lan;
  // The server is up during the refused call as well, so that failure cannot come from a silent
  // network.
  lan.add_server(1);
  // Copies: the checkout may be out of an ordinary user's reach.
  testkit::ProgramCopies copies({"vextorin-cmdhost", "vextorin-capture"});
  const std::string& bin = copies.dir();
  auto as_nobody = [&](const std::string& program) {
    // Unlike the test above, this leaves the bounding set alone: a file capability takes effect at
    // exec only as far as that set allows.
    std::vector<std::string> prefix = lan.client.exec_prefix();
    // The appended path of the built host becomes $0 and is ignored.
    prefix.insert(prefix.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                 "--inh-caps=-all", "sh", "-c", "exec " + program});
    return prefix;
  };

  {
    testkit::CmdHost plain(as_nobody(bin + "/vextorin-cmdhost"), {"XDG_DATA_HOME=/tmp"});
    auto a = plain.call("dhcp_probe", Json{{"timeoutMs", 500}});
    ASSERT_FALSE(a.ok);
    // A refused bind would give 13. The 1 shown here is the errno the capture program reported,
    // which the probe prefers to its own.
    EXPECT_EQ(a.error.rfind(
                  "Could not listen for DHCP offers: Operation not permitted (os error 1). The DHCP probe "
                  "needs packet capture access: choose \"Grant packet capture access\"",
                  0),
              0u)
        << a.error;
  }

  // Only the capture program's copy gets the capabilities; the command host still cannot bind port
  // 68, so an answer below proves the way through the capture program.
  testkit::must("setcap cap_net_admin,cap_net_raw+ep " + bin + "/vextorin-capture");
  testkit::CmdHost host(as_nobody(bin + "/vextorin-cmdhost"), {"XDG_DATA_HOME=/tmp"});
  auto a = host.call("dhcp_probe", Json{{"timeoutMs", 1500}});
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.value.size(), 1u) << a.value.dump();
  EXPECT_EQ(a.value[0]["serverIp"], "10.66.0.1");
  EXPECT_EQ(a.value[0]["router"], "10.66.0.1");
  EXPECT_EQ(a.value[0]["dns"], Json({"10.66.0.53", "10.66.0.54"}));
  EXPECT_EQ(a.value[0]["leaseSecs"], 600);
}
