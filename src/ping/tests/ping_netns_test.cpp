// The real ping program, run by the command host inside a namespace of its
// own, towards an address that takes the probes and never answers.
#include <gtest/gtest.h>

#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono_literals;

TEST(Ping, SilentHostGetsALinePerUnansweredProbe) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-ping-silent");
  // The probes leave through a veth pair whose far end has no address: a
  // fixed neighbour entry keeps ARP from answering "unreachable" instead.
  ns.must(
      "ip link set lo up && ip link add v0 type veth peer name v1 && ip addr add 10.77.0.1/24 dev v0 && "
      "ip link set v0 up && ip link set v1 up && "
      "ip neigh add 10.77.0.2 lladdr 02:00:00:00:00:02 dev v0 nud permanent");
  testkit::CmdHost host(ns.exec_prefix());
  Answer a = host.call("start_ping", {{"options", {{"host", "10.77.0.2"}}}});
  ASSERT_TRUE(a.ok) << a.error;
  const Json run = a.value.at("run");
  auto unanswered = [&] {
    std::vector<Json> seqs;
    for (const auto& e : host.events().events("ping://data"))
      if (e.payload.contains("unanswered")) seqs.push_back(e.payload["unanswered"]);
    return seqs;
  };
  // One line a probe, while the run goes on.
  ASSERT_TRUE(testkit::eventually([&] { return unanswered().size() >= 2; }, 10s));
  EXPECT_EQ(host.events().count("ping://stopped"), 0u);
  ASSERT_TRUE(host.call("stop_ping").ok);
  ASSERT_TRUE(host.events().wait_for_count("ping://stopped", 1, 10s));
  auto seqs = unanswered();
  for (std::size_t i = 0; i < seqs.size(); ++i) EXPECT_EQ(seqs[i], i + 1);
  for (const auto& e : host.events().events()) EXPECT_EQ(e.payload.at("run"), run) << e.name;
  for (const auto& e : host.events().events("ping://data")) {
    if (!e.payload.contains("unanswered")) continue;
    EXPECT_EQ(e.payload["line"], "no answer yet for icmp_seq=" + e.payload["unanswered"].dump());
  }
  EXPECT_EQ(host.close_and_wait(), 0);
}
