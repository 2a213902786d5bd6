// A real three-hop path on one machine: client -> r1 -> r2 -> target, each a
// network namespace joined by veth pairs, IPv4 and IPv6. Every protocol and
// mode traces it; r2 drops every other of its own time-exceeded messages.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "testkit/silent_resolver.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

struct Path {
  testkit::NetNs client{"vx-mtr-c"}, r1{"vx-mtr-r1"}, r2{"vx-mtr-r2"}, target{"vx-mtr-t"};

  // Runs as `ip` commands from outside the namespaces (one shell, no
  // namespace entry per command: that is what makes set-up slow).
  void build(bool ping_group_open = true) {
    const std::string c = client.name(), a = r1.name(), b = r2.name(), t = target.name();
    std::string ip;
    auto cmd = [&](const std::string& line) { ip += (ip.empty() ? "" : " && ") + line; };
    auto addr = [&](const std::string& ns, const char* dev, int net, int host) {
      std::string n = std::to_string(net), h = std::to_string(host);
      cmd("ip -n " + ns + " addr add 10.51." + n + "." + h + "/24 dev " + dev);
      cmd("ip -n " + ns + " -6 addr add fd51:" + n + "::" + h + "/64 dev " + dev + " nodad");
      cmd("ip -n " + ns + " link set " + dev + " up");
    };
    auto route = [&](const std::string& ns, const std::string& dst4, const std::string& dst6, int net,
                     int host) {
      std::string n = std::to_string(net), h = std::to_string(host);
      cmd("ip -n " + ns + " route add " + dst4 + " via 10.51." + n + "." + h);
      cmd("ip -n " + ns + " -6 route add " + dst6 + " via fd51:" + n + "::" + h);
    };
    // No duplicate address detection: link-local addresses usable at once.
    for (auto* ns : {&client, &r1, &r2, &target}) {
      std::string extra = ns == &client ? ""
                                        : " net.ipv4.ip_forward=1 net.ipv6.conf.all.forwarding=1"
                                          " net.ipv4.icmp_ratelimit=0 net.ipv6.icmp.ratelimit=0";
      if (ns == &client && ping_group_open) extra = " net.ipv4.ping_group_range='0 2147483647'";
      ns->must("sysctl -qw net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0" + extra);
    }
    // A first interface of the client's that no path leaves by.
    cmd("ip -n " + c + " link add d0 type veth peer name d1");
    addr(c, "d0", 9, 2);
    cmd("ip link add c0 netns " + c + " type veth peer name a0 netns " + a);
    cmd("ip link add a1 netns " + a + " type veth peer name b0 netns " + b);
    cmd("ip link add b1 netns " + b + " type veth peer name t0 netns " + t);
    addr(c, "c0", 1, 2);
    addr(a, "a0", 1, 1);
    addr(a, "a1", 2, 1);
    addr(b, "b0", 2, 2);
    addr(b, "b1", 3, 1);
    addr(t, "t0", 3, 2);
    route(c, "default", "default", 1, 1);
    route(a, "10.51.3.0/24", "fd51:3::/64", 2, 2);
    route(b, "10.51.1.0/24", "fd51:1::/64", 2, 1);
    route(t, "default", "default", 3, 1);
    testkit::must(ip);
    // Every other time-exceeded that r2 itself sends is dropped: loss at hop 2 only.
    r2.must(
        "nft add table inet loss && "
        "nft add chain inet loss out '{ type filter hook output priority 0; }' && "
        "nft add rule inet loss out icmp type time-exceeded numgen inc mod 2 == 0 drop && "
        "nft add rule inet loss out icmpv6 type time-exceeded numgen inc mod 2 == 0 drop");
    // Resolve every neighbour first so the rounds measure the path, not its warm-up.
    client.must("ping -c1 -W3 10.51.3.2 >/dev/null && ping -6 -c1 -W3 fd51:3::2 >/dev/null");
  }

  // The command host inside the client; unprivileged runs lose CAP_NET_RAW.
  std::unique_ptr<testkit::CmdHost> host(bool drop_net_raw) {
    auto prefix = client.exec_prefix();
    if (drop_net_raw)
      prefix.insert(prefix.end(), {"setpriv", "--inh-caps=-net_raw", "--bounding-set=-net_raw", "--"});
    return std::make_unique<testkit::CmdHost>(prefix);
  }
};

struct Case {
  const char* protocol;
  bool unprivileged;
  bool v6;
};

std::string case_name(const ::testing::TestParamInfo<Case>& i) {
  return std::string(i.param.protocol) + (i.param.unprivileged ? "_unpriv" : "_raw") +
         (i.param.v6 ? "_v6" : "_v4");
}

class MtrPath : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  }
};

}  // namespace

TEST_P(MtrPath, ThreeHopsAndLossAtHopTwoOnly) {
  const Case c = GetParam();
  Path path;
  path.build();
  auto host = path.host(c.unprivileged);
  std::string target = c.v6 ? "fd51:3::2" : "10.51.3.2";
  Json opts = {{"protocol", c.protocol}, {"maxTtl", 8}};
  if (c.unprivileged) opts["unprivileged"] = true;
  if (c.v6) opts["interfaceName"] = "c0";  // probes bound to the client's link
  Answer a = host->call("start_mtr", {{"target", target}, {"options", opts}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value.at("targetIp"), target);
  // The path leaves by c0, whatever interface comes first.
  EXPECT_EQ(a.value.at("via"), (Json{{"ip", c.v6 ? "fd51:1::2" : "10.51.1.2"}, {"interface", "c0"}}));
  ASSERT_TRUE(host->events().wait_for_count("mtr://update", 3, 15s));
  EXPECT_EQ(host->events().count("mtr://error"), 0u);
  host->call("stop_mtr");
  ASSERT_TRUE(host->events().wait_for_count("mtr://stopped", 1, 30s));

  Json last = host->events().events("mtr://update").back().payload;
  const Json& hops = last["hops"];
  ASSERT_EQ(hops.size(), 3u) << last;  // nothing above the target
  const char* want4[] = {"10.51.1.1", "10.51.2.2", "10.51.3.2"};
  const char* want6[] = {"fd51:1::1", "fd51:2::2", "fd51:3::2"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hops[i]["ttl"], i + 1);
    EXPECT_EQ(hops[i]["hosts"], Json::array({c.v6 ? want6[i] : want4[i]})) << last;
    EXPECT_GE(hops[i]["sent"].get<int>(), 3);
    EXPECT_GT(hops[i]["recv"].get<int>(), 0);
    EXPECT_GE(hops[i]["bestMs"].get<double>(), 0.0);
    EXPECT_LE(hops[i]["bestMs"].get<double>(), hops[i]["worstMs"].get<double>());
    // A reply counts only inside its round (at most 1 s); a loaded machine
    // may read one late.
    EXPECT_LT(hops[i]["worstMs"].get<double>(), 5 * 1000.0) << last;
  }
  EXPECT_EQ(hops[0]["lossPct"], 0.0) << last;
  EXPECT_GT(hops[1]["lossPct"].get<double>(), 0.0) << last;
  EXPECT_LT(hops[1]["lossPct"].get<double>(), 100.0) << last;
  EXPECT_EQ(hops[2]["lossPct"], 0.0) << last;
}

INSTANTIATE_TEST_SUITE_P(AllModes, MtrPath,
                         ::testing::Values(Case{"icmp", false, false}, Case{"icmp", false, true},
                                           Case{"icmp", true, false}, Case{"icmp", true, true},
                                           Case{"udp", false, false}, Case{"udp", false, true},
                                           Case{"udp", true, false}, Case{"udp", true, true},
                                           Case{"tcp", false, false}, Case{"tcp", false, true},
                                           Case{"tcp", true, false}, Case{"tcp", true, true}),
                         case_name);

TEST(MtrPrivilege, MissingRightsGiveNeedsPrivilege) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  Path path;
  path.build(/*ping_group_open=*/false);
  struct {
    Json options;
    const char* why;
  } rows[] = {
      {{{"protocol", "icmp"}}, "raw socket without CAP_NET_RAW"},
      {{{"protocol", "udp"}}, "raw socket without CAP_NET_RAW"},
      {{{"unprivileged", true}}, "ping socket outside ping_group_range"},
  };
  for (const auto& r : rows) {
    auto host = path.host(true);
    ASSERT_TRUE(host->call("start_mtr", {{"target", "10.51.3.2"}, {"options", r.options}}).ok);
    ASSERT_TRUE(host->events().wait_for_count("mtr://error", 1, 30s)) << r.why;
    Json err = host->events().events("mtr://error")[0].payload;
    EXPECT_EQ(err["needsPrivilege"], true) << r.why << " " << err;
    // Nothing follows the refusal: checked once a second start is refused too.
    ASSERT_TRUE(host->call("start_mtr", {{"target", "10.51.3.2"}, {"options", r.options}}).ok);
    ASSERT_TRUE(host->events().wait_for_count("mtr://error", 2, 30s)) << r.why;
    EXPECT_EQ(host->events().count("mtr://update"), 0u);
    EXPECT_EQ(host->events().count("mtr://stopped"), 0u);
  }
  // What the refusal offers instead: UDP and TCP probes need neither the
  // capability nor the ping group.
  for (const char* protocol : {"udp", "tcp"}) {
    auto host = path.host(true);
    Json opts = {{"protocol", protocol}, {"unprivileged", true}, {"maxTtl", 8}};
    ASSERT_TRUE(host->call("start_mtr", {{"target", "10.51.3.2"}, {"options", opts}}).ok);
    ASSERT_TRUE(host->events().wait_for_count("mtr://update", 1, 30s)) << protocol;
    EXPECT_EQ(host->events().count("mtr://error"), 0u) << protocol;
    host->call("stop_mtr");
  }
}

// Name resolution in a namespace whose hosts file and resolver are our own:
// no query leaves it (the resolver address is its own loopback).
TEST(MtrResolve, FamiliesAndFailures) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-mtr-dns");
  std::string etc = "/etc/netns/" + ns.name();
  testkit::must(
      "mkdir -p " + etc + " && printf '127.0.0.1 dual.vx.test v4.vx.test\\n::1 dual.vx.test\\n' > " + etc +
      "/hosts && printf 'nameserver 127.0.0.1\\noptions timeout:1 attempts:1\\n' > " + etc + "/resolv.conf");
  struct Cleanup {
    std::string dir;
    ~Cleanup() { testkit::sh("rm -rf " + dir); }
  } cleanup{etc};
  testkit::CmdHost host(ns.exec_prefix());
  auto start = [&](const char* target, bool v6) {
    return host.call(
        "start_mtr",
        {{"target", target}, {"options", {{"protocol", "udp"}, {"unprivileged", true}, {"preferIpv6", v6}}}});
  };
  EXPECT_EQ(start("dual.vx.test", false).value.at("targetIp"), "127.0.0.1");
  EXPECT_EQ(start("dual.vx.test", true).value.at("targetIp"), "::1");
  EXPECT_EQ(start("v4.vx.test", true).value.at("targetIp"), "127.0.0.1");  // no IPv6 address: IPv4 it is
  Answer bad = start("nothing.vx.test", false);
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error.rfind("Could not resolve 'nothing.vx.test': ", 0), 0u) << bad.error;
  host.call("stop_mtr");
}

// A stop while the target is still being looked up ends the session as a
// stop does: the start answers at once, with no error then or later.
TEST(MtrResolve, StopDuringTheLookupEndsTheSessionQuietly) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::SilentResolverNs ns("vx-mtr-stop");
  ASSERT_TRUE(ns.ready());
  testkit::CmdHost host(ns.exec_prefix());
  auto id = host.send("start_mtr", {{"target", "stuck.vx-test"}, {"options", {{"unprivileged", true}}}});
  // The stop comes once the lookup is under way: its question is out.
  ASSERT_TRUE(testkit::eventually(
      [&] { return ns.ns().run("ss -Hun dst 127.0.0.1:53 | grep -q .").exit_code() == 0; }, 10s));
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(host.call("stop_mtr").ok);
  Answer a = host.wait_answer(id, 30s);
  // Answered by the stop, well before the lookup's own 5 s limit.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2500ms);
  EXPECT_TRUE(a.ok) << a.error;
  EXPECT_TRUE(a.value.at("targetIp").is_null());
  EXPECT_TRUE(host.events().wait_for_count("mtr://stopped", 1, 30s));
  EXPECT_EQ(host.events().events("mtr://stopped")[0].payload, (Json{{"run", a.value.at("run")}}));
  std::this_thread::sleep_for(5s);  // past the lookup's limit
  EXPECT_EQ(host.events().count("mtr://error"), 0u);
  EXPECT_EQ(host.events().count("mtr://update"), 0u);
  EXPECT_EQ(host.close_and_wait(), 0);
}
