// A real three-hop path on one machine: client -> r1 -> r2 -> target, each a
// network namespace joined by veth pairs, IPv4 and IPv6. Every protocol and
// mode traces it; r2 drops every other of its own time-exceeded messages.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "lib/testkit.hpp"
#include "lib/testkit_host.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

struct Path {
  testkit::NetNs client{"vx-mtr-c"}, r1{"vx-mtr-r1"}, r2{"vx-mtr-r2"}, target{"vx-mtr-t"};

  void link(const testkit::NetNs& a, const char* ia, const testkit::NetNs& b, const char* ib) {
    testkit::must(std::string("ip link add ") + ia + " netns " + a.name() + " type veth peer name " + ib +
                  " netns " + b.name());
  }
  static void addr(const testkit::NetNs& ns, const char* dev, int net, int host) {
    ns.must("ip addr add 10.51." + std::to_string(net) + "." + std::to_string(host) + "/24 dev " + dev +
            " && ip -6 addr add fd51:" + std::to_string(net) + "::" + std::to_string(host) + "/64 dev " + dev +
            " nodad && ip link set " + dev + " up");
  }
  static void route(const testkit::NetNs& ns, const std::string& dst4, const std::string& dst6, int net, int host) {
    ns.must("ip route add " + dst4 + " via 10.51." + std::to_string(net) + "." + std::to_string(host) +
            " && ip -6 route add " + dst6 + " via fd51:" + std::to_string(net) + "::" + std::to_string(host));
  }

  void build(bool ping_group_open = true) {
    link(client, "c0", r1, "a0");
    link(r1, "a1", r2, "b0");
    link(r2, "b1", target, "t0");
    addr(client, "c0", 1, 2);
    addr(r1, "a0", 1, 1);
    addr(r1, "a1", 2, 1);
    addr(r2, "b0", 2, 2);
    addr(r2, "b1", 3, 1);
    addr(target, "t0", 3, 2);
    route(client, "default", "default", 1, 1);
    route(r1, "10.51.3.0/24", "fd51:3::/64", 2, 2);
    route(r2, "10.51.1.0/24", "fd51:1::/64", 2, 1);
    route(target, "default", "default", 3, 1);
    for (auto* ns : {&r1, &r2, &target})
      ns->must("sysctl -qw net.ipv4.ip_forward=1 net.ipv6.conf.all.forwarding=1 "
               "net.ipv4.icmp_ratelimit=0 net.ipv6.icmp.ratelimit=0");
    // Resolve every neighbour first (IPv6 neighbour discovery can outlast a
    // whole first round), so the rounds measure the path, not its warm-up.
    client.must("ping -c1 -W3 10.51.3.2 >/dev/null && ping -6 -c1 -W3 fd51:3::2 >/dev/null");
    if (ping_group_open) client.must("sysctl -qw net.ipv4.ping_group_range='0 2147483647'");
    // Every other time-exceeded that r2 itself sends is dropped: loss at hop 2 only.
    r2.must("nft add table inet loss && "
            "nft add chain inet loss out '{ type filter hook output priority 0; }' && "
            "nft add rule inet loss out icmp type time-exceeded numgen inc mod 2 == 0 drop && "
            "nft add rule inet loss out icmpv6 type time-exceeded numgen inc mod 2 == 0 drop");
  }

  // The command host inside the client; unprivileged runs lose CAP_NET_RAW.
  std::unique_ptr<testkit::CmdHost> host(bool drop_net_raw) {
    auto prefix = client.exec_prefix();
    if (drop_net_raw) prefix.insert(prefix.end(), {"setpriv", "--inh-caps=-net_raw", "--bounding-set=-net_raw", "--"});
    return std::make_unique<testkit::CmdHost>(prefix);
  }
};

struct Case {
  const char* protocol;
  bool unprivileged;
  bool v6;
};

std::string case_name(const ::testing::TestParamInfo<Case>& i) {
  return std::string(i.param.protocol) + (i.param.unprivileged ? "_unpriv" : "_raw") + (i.param.v6 ? "_v6" : "_v4");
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
  auto started = std::chrono::steady_clock::now();
  Answer a = host->call("start_mtr", {{"target", target}, {"options", opts}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, target);
  ASSERT_TRUE(host->events().wait_for_count("mtr://update", 1, 2500ms)) << "no round within 2.5 s";
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
  ASSERT_TRUE(host->events().wait_for_count("mtr://update", 4, 6s));
  EXPECT_EQ(host->events().count("mtr://error"), 0u);
  host->call("stop_mtr");
  ASSERT_TRUE(host->events().wait_for_count("mtr://stopped", 1, 3s));

  Json last = host->events().events("mtr://update").back().payload;
  const Json& hops = last["hops"];
  ASSERT_EQ(hops.size(), 3u) << last;  // nothing above the target
  const char* want4[] = {"10.51.1.1", "10.51.2.2", "10.51.3.2"};
  const char* want6[] = {"fd51:1::1", "fd51:2::2", "fd51:3::2"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hops[i]["ttl"], i + 1);
    EXPECT_EQ(hops[i]["hosts"], Json::array({c.v6 ? want6[i] : want4[i]})) << last;
    EXPECT_GE(hops[i]["sent"].get<int>(), 4);
    EXPECT_GT(hops[i]["recv"].get<int>(), 0);
    EXPECT_GE(hops[i]["bestMs"].get<double>(), 0.0);
    EXPECT_LT(hops[i]["worstMs"].get<double>(), 1000.0);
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
    ASSERT_TRUE(host->events().wait_for_count("mtr://error", 1, 3s)) << r.why;
    Json err = host->events().events("mtr://error")[0].payload;
    EXPECT_EQ(err["needsPrivilege"], true) << r.why << " " << err;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(host->events().count("mtr://update"), 0u);
    EXPECT_EQ(host->events().count("mtr://stopped"), 0u);
  }
}
