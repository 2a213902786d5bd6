// Reachability and link quality from a client namespace toward a test host
// with an open, a refusing and a silently dropping port.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testkit/testkit_host.hpp"
#include "util/test_settings.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class VcheckNet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testkit::can_use_netns()) return;
    c = new testkit::NetNs("vx-vc");
    t = new testkit::NetNs("vx-vt");
    // The peer t0 is created straight inside t by its name, so t has to exist before this runs.
    c->must("ip link add c0 type veth peer name t0 netns " + t->name() +
            " && ip addr add 10.79.0.2/24 dev c0 && ip link set c0 up");
    // Port 80 is accepted by socat, 82 is dropped by the nft rule, and 81 has no listener, so the
    // kernel refuses it. The loop waits up to 100 × 0.05 s = 5 s for the listener, as a test that
    // ran earlier would find port 80 refusing too.
    t->must(
        "ip addr add 10.79.0.1/24 dev t0 && ip link set t0 up"
        " && nft add table inet vxv && nft add chain inet vxv in '{ type filter hook input priority 0; }'"
        " && nft add rule inet vxv in tcp dport 82 drop"
        " && nohup socat -u TCP-LISTEN:80,bind=10.79.0.1,fork,reuseaddr,backlog=256 OPEN:/dev/null "
        ">/dev/null 2>&1 &"
        " for n in $(seq 100); do ss -ltn | grep -q 10.79.0.1:80 && exit 0; sleep 0.05; done; exit 1");
    // ip netns exec lays the files of this folder over /etc for the namespace of that name.
    etc = new std::string("/etc/netns/" + c->name());
    fs::create_directories(*etc);
    // Nothing answers DNS there, so names fail at once.
    std::ofstream(*etc + "/resolv.conf") << "nameserver 10.79.0.1\noptions timeout:1 attempts:1\n";
  }
  // Also runs after a setup that returned early: deleting a null pointer does nothing, but etc is
  // dereferenced and needs its check.
  static void TearDownTestSuite() {
    delete c;
    delete t;
    if (etc) fs::remove_all(*etc);
    delete etc;
    c = t = nullptr;
    etc = nullptr;
  }
  void SetUp() override {
    if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  }
  static Json target(const std::string& id, const std::string& host, int port,
                     const std::string& proto = "tcp") {
    return {{"id", id}, {"label", "L" + id}, {"host", host}, {"port", port}, {"proto", proto}};
  }
  static inline testkit::NetNs *c = nullptr, *t = nullptr;
  static inline std::string* etc = nullptr;
};

}  // namespace

TEST_F(VcheckNet, RowsInInputOrderWithRefusedDroppedAndUnresolved) {
  testkit::CmdHost host(c->exec_prefix());
  // The second entry is marked udp yet must be reachable, as the probe is a TCP connect whatever
  // proto says. The last one gives the record as an array of values in field order, which has to
  // be read like the object form.
  Json list = {target("drop", "10.79.0.1", 82), target("open", "10.79.0.1", 80, "udp"),
               target("refused", "10.79.0.1", 81), target("noname", "nohost.invalid", 80),
               Json::array({"arr", "Larr", "10.79.0.1", 80, "tcp"})};
  auto start = std::chrono::steady_clock::now();
  auto a = host.call("vc_reachability", {{"targets", list}});
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.value.size(), 5u);
  const char* ids[] = {"drop", "open", "refused", "noname", "arr"};
  bool reachable[] = {false, true, false, false, true};
  for (int k = 0; k < 5; ++k) {
    const auto& row = a.value[k];
    EXPECT_EQ(row["id"], ids[k]);
    EXPECT_EQ(row["label"], std::string("L") + ids[k]);
    EXPECT_EQ(row["reachable"], reachable[k]) << ids[k];
    EXPECT_EQ(row["rttMs"].is_number(), reachable[k]) << ids[k];
  }
  // Comparing the dumped text also pins the order of the keys. The measured time differs from run
  // to run, so the row's own value is spliced in.
  EXPECT_EQ(
      dump_json(a.value[1]),
      R"({"id":"open","label":"Lopen","host":"10.79.0.1","port":80,"proto":"udp","reachable":true,"rttMs":)" +
          dump_json(a.value[1]["rttMs"]) + "}");
  EXPECT_GE(took, 2900ms);  // the dropped port is given up at the deadline

  a = host.call("vc_reachability", {{"targets", Json::array({target("refused", "10.79.0.1", 81)})}});
  EXPECT_EQ(a.value[0]["reachable"], false);

  // 64 is kMaxTargets and twice kConcurrent, so half the targets must wait for a free place and
  // still come back in input order.
  Json many = Json::array();
  for (int k = 0; k < 64; ++k) many.push_back(target(std::to_string(k), "10.79.0.1", 80));
  a = host.call("vc_reachability", {{"targets", many}});
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.value.size(), 64u);
  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(a.value[k]["id"], std::to_string(k));
    EXPECT_EQ(a.value[k]["reachable"], true);
  }
}

TEST_F(VcheckNet, LinkQualityOnAWiredLink) {
  if (!vx::test_settings_enabled()) GTEST_SKIP() << "needs a build with VX_TEST_SETTINGS=ON";
  testkit::CmdHost host(c->exec_prefix(), {"VX_LINK_QUALITY_TARGET=10.79.0.1"});
  auto a = host.call("vc_link_quality");
  ASSERT_TRUE(a.ok) << a.error;
  // The namespace holds no wireless device, so the wifi values are null; 1500 is the default MTU
  // of a veth link.
  EXPECT_EQ(dump_json(a.value),
            R"({"wifiSsid":null,"wifiRssi":null,"wifiSignalPct":null,"wifiRssiEstimated":false,)"
            R"("wifiChannel":null,"pmtu":1500})");
}
