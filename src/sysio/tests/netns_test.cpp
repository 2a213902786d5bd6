// list_interfaces through the command host inside a namespace with made-up
// interfaces: several addresses, one down, one without a hardware address.
#include <gtest/gtest.h>

#include "testkit/testkit_host.hpp"

using namespace vx;

TEST(ListInterfacesNetns, MadeUpInterfaces) {
  // Creating a namespace and its interfaces takes privileges, so an ordinary run skips instead of
  // failing.
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-ifl");
  ns.must("ip link set lo up");
  // A veth pair gives two interfaces at once. Only vxa is brought up later, which leaves vxb as
  // the one that is down.
  ns.must("ip link add vxa type veth peer name vxb");
  ns.must("ip link set vxa address 02:00:0b:a0:00:01");
  ns.must("ip addr add 10.9.0.1/24 dev vxa && ip addr add 10.9.0.2/24 dev vxa");
  // Without nodad the address would first go through duplicate address detection.
  ns.must("ip -6 addr add fd00::1/64 dev vxa nodad");
  ns.must("ip link set vxa up");
  // Tun support may be absent, so this chain uses run, not must, and its result selects the
  // expectations below.
  bool tun =
      ns.run("ip tuntap add dev vxtun mode tun && ip link set vxtun up && ip addr add 10.8.0.1/32 dev vxtun")
          .success();

  // The prefix starts the host inside the namespace, so it sees these interfaces and not the
  // machine's own.
  testkit::CmdHost host(ns.exec_prefix());
  auto a = host.call("list_interfaces");
  ASSERT_TRUE(a.ok) << a.error;
  std::vector<std::string> order;
  for (const auto& i : a.value) order.push_back(i["name"]);
  if (tun)
    EXPECT_EQ(order, (std::vector<std::string>{"vxa", "vxtun", "vxb", "lo"}));
  else
    EXPECT_EQ(order, (std::vector<std::string>{"vxa", "vxb", "lo"}));

  const Json& vxa = a.value[0];
  EXPECT_EQ(vxa["ipv4"], Json::array({"10.9.0.1", "10.9.0.2"}));
  // Searched for, not compared whole, since the kernel may add a link-local address of its own.
  EXPECT_NE(std::find(vxa["ipv6"].begin(), vxa["ipv6"].end(), Json("fd00::1")), vxa["ipv6"].end()) << vxa;
  EXPECT_EQ(vxa["mac"], "02:00:0b:a0:00:01");
  EXPECT_EQ(vxa["is_up"], true);
  EXPECT_EQ(vxa["description"], nullptr);
  // The tun device, when present, takes index 1 and moves vxb to 2.
  const Json& vxb = a.value[tun ? 2 : 1];
  EXPECT_EQ(vxb["is_up"], false);
  EXPECT_EQ(vxb["ipv4"], Json::array());
  const Json& lo = a.value.back();
  EXPECT_EQ(lo["is_loopback"], true);
  EXPECT_EQ(lo["mac"], "00:00:00:00:00:00");
  EXPECT_EQ(lo["ipv4"], Json::array({"127.0.0.1"}));
  EXPECT_EQ(lo["ipv6"], Json::array({"::1"}));
  if (tun) {
    EXPECT_EQ(a.value[1]["mac"], nullptr);  // a tun device reports no link-level address at all
    EXPECT_EQ(a.value[1]["ipv4"], Json::array({"10.8.0.1"}));
  }
  // Keys in their order, snake_case.
  std::vector<std::string> keys;
  for (auto it = vxa.begin(); it != vxa.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"name", "description", "ipv4", "ipv6", "mac", "is_up", "is_loopback"}));
}
