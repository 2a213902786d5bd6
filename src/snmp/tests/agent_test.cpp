/*
 * Runs the snmp_get and snmp_walk commands end to end through the test harness, against a real
 * snmpd or a scripted FakeAgent. The process first moves into a private network namespace, and
 * where that fails the fixture skips its tests. Tests that need ordinary replies call
 * start_snmpd() before the first command, and two of them compare the walk with snmpbulkwalk's own
 * listing. Tests of odd replies bind a FakeAgent to another loopback address and steer it through
 * variables that its handler captures by reference.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>

#include "fake_agent.hpp"
#include "snmp/client.hpp"
#include "snmp/snmp.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testkit::FakeAgent;
using testkit::FakeBinding;

namespace {

// The whole test process lives in a network namespace of its own, so the
// agents can sit on the real SNMP port of its loopback and nothing leaves.
bool enter_private_net() {
  // unshare moves the calling thread alone, so it has to happen before other threads exist;
  // threads and child processes started later inherit the namespace.
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0) return false;
  return std::system("ip link set lo up") == 0;
}
const bool in_private_net = enter_private_net();

const Oid kSystem = {1, 3, 6, 1, 2, 1, 1};

class SnmpAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!in_private_net) GTEST_SKIP() << "needs root for a private network namespace";
  }
  // Runs after a skipped SetUp as well, hence both checks. The daemon is waited for before its
  // directory goes, because it keeps its log there.
  void TearDown() override {
    if (snmpd) {
      snmpd->kill(SIGTERM);
      snmpd->wait();
    }
    if (!dir.empty()) fs::remove_all(dir);
  }
  // Returns once the daemon answers a query for sysName.0. The ASSERT and FAIL leave only this
  // helper, not the calling test.
  void start_snmpd() {
    dir = testkit::make_temp_dir("vx-snmpd");
    std::ofstream(dir + "/snmpd.conf") << "agentaddress udp:127.0.0.1:161,udp6:[::1]:161\n"
                                          "rocommunity vxtest 127.0.0.1\nrocommunity6 vxtest ::1\n"
                                          "sysName test-switch\nsysLocation lab rack 4\nsysContact ops\n";
    SpawnOptions opts;
    opts.env = {"SNMP_PERSISTENT_DIR=" + dir, "MIBS=", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    // -f keeps snmpd in the foreground, so the Child held here is the daemon itself and TearDown's
    // signal reaches it; -C with -c replaces the default configuration files by this one.
    snmpd = testkit::start({"snmpd", "-f", "-C", "-c", dir + "/snmpd.conf", "-Lf", dir + "/log", "-r"}, opts);
    ASSERT_TRUE(snmpd);
    // Each probe waits about 0.2 s without a retry and is followed by a 50 ms pause, so 100 rounds
    // give up after some 25 s.
    for (int i = 0; i < 100; ++i) {
      if (testkit::sh("snmpget -v2c -c vxtest -t 0.2 -r 0 127.0.0.1 1.3.6.1.2.1.1.5.0").success()) return;
      std::this_thread::sleep_for(50ms);
    }
    FAIL() << "snmpd did not answer";
  }
  Answer get(const Json& oids, const std::string& host = "127.0.0.1",
             const std::string& community = "vxtest") {
    return h.call_json("snmp_get", Json{{"host", host}, {"community", community}, {"oids", oids}});
  }
  Answer walk(const std::string& oid, const std::string& host = "127.0.0.1",
              const std::string& community = "vxtest") {
    return h.call_json("snmp_walk", Json{{"host", host}, {"community", community}, {"oid", oid}});
  }
  testkit::Harness h{register_snmp_commands};
  std::unique_ptr<Child> snmpd;
  std::string dir;
};

std::vector<std::string> oids_of(const Json& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r["oid"]);
  return out;
}

}  // namespace

TEST_F(SnmpAgent, GetOrdersByOidAndMergesRepeats) {
  start_snmpd();
  // One OID is asked for twice and another is written with a space and a leading dot. Rows come
  // back one per OID and in OID order, so sysDescr (1.1.0) precedes sysName (1.5.0) although it
  // was asked for later.
  auto a = get({"1.3.6.1.2.1.1.5.0", " .1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.5.0"}, " 127.0.0.1 ");
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.value.size(), 2u);
  EXPECT_EQ(a.value[0]["name"], "sysDescr");
  EXPECT_EQ(a.value[1], (Json{{"oid", "1.3.6.1.2.1.1.5.0"},
                              {"name", "sysName"},
                              {"type", "OctetString"},
                              {"value", "test-switch"}}));

  a = get({"1.3.6.1.2.1.1.5.0"}, "::1");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value[0]["value"], "test-switch");

  // One missing object fails the whole get, even though sysName in the same request has a value.
  a = get({"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.99.0"});
  EXPECT_EQ(a.error, "SNMP get failed: failed binding encountered: 1.3.6.1.2.1.1.99.0 = noSuchObject");
}

// Each test runs in a process of its own, so this call sets the library up.
TEST_F(SnmpAgent, FirstCallPrintsNothing) {
  start_snmpd();
  ::testing::internal::CaptureStderr();
  auto a = walk("1.3.6.1.2.1.1");
  std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(printed, "");
  // Without MIBs the names still come from our own table.
  EXPECT_EQ(a.value[4]["name"], "sysName");
}

TEST_F(SnmpAgent, WalkMatchesBulkwalk) {
  start_snmpd();
  for (std::string root : {"1.3.6.1.2.1.1", "1.3.6.1.2.1.2.2.1.2", "1.3.6.1.6.3.1.1.6"}) {
    SCOPED_TRACE(root);
    auto a = walk(root);
    ASSERT_TRUE(a.ok) << a.error;
    auto ref = testkit::sh("snmpbulkwalk -v2c -c vxtest -Cr20 -On 127.0.0.1 " + root);
    ASSERT_TRUE(ref.success()) << ref.err;
    std::vector<std::string> want;
    std::istringstream lines(ref.out);
    // Only a line starting with a dot opens a row; a value spanning several lines adds others. In
    // ".1.3.6 = x" the space is at 6, so substr(1, 5) gives "1.3.6".
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(".", 0) == 0) want.push_back(line.substr(1, line.find(' ') - 1));
    EXPECT_EQ(oids_of(a.value), want);
    // Two empty lists would compare equal, so the reference must have rows for the comparison to
    // mean anything.
    EXPECT_FALSE(want.empty());
  }
  auto sys = walk("1.3.6.1.2.1.1");
  EXPECT_EQ(sys.value[5], (Json{{"oid", "1.3.6.1.2.1.1.6.0"},
                                {"name", "sysLocation"},
                                {"type", "OctetString"},
                                {"value", "lab rack 4"}}));
  EXPECT_EQ(sys.value[2]["type"], "TimeTicks");
}

TEST_F(SnmpAgent, WalkOfLeafAndOfNothing) {
  start_snmpd();
  // A leaf has nothing below it, yet a walk of it gives its own row; a root with neither a value
  // nor children gives an empty list, where a get would fail.
  auto leaf = walk("1.3.6.1.2.1.1.5.0");
  ASSERT_TRUE(leaf.ok) << leaf.error;
  ASSERT_EQ(leaf.value.size(), 1u);
  EXPECT_EQ(leaf.value[0]["value"], "test-switch");
  auto none = walk("1.3.6.1.2.1.1.77");
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_EQ(none.value, Json::array());
}

TEST_F(SnmpAgent, WrongCommunityTimesOut) {
  start_snmpd();
  // snmpd does not answer a community it does not know, so the commands have to run out their
  // timeout; 0.3 s keeps the waits short.
  h.set(SnmpSettings{.timeout_us = 300'000});
  auto a = get({"1.3.6.1.2.1.1.5.0"}, "127.0.0.1", "nope");
  EXPECT_EQ(a.error, "SNMP get failed: operation timed out");
  a = walk("1.3.6.1.2.1.1", "127.0.0.1", "nope");
  EXPECT_EQ(a.error, "SNMP walk failed: operation timed out");
}

// No agent is started, since each case is refused before a request goes out. The commands parse
// the OIDs, then test that they can be encoded, and only then open the session that looks at the
// host. That is why 1.3.6.x is reported although core-switch is no address either, while 1.3 with
// the same host gets the address error.
TEST_F(SnmpAgent, ArgumentChecks) {
  struct {
    const char* cmd;
    Json args;
    std::string error;
  } cases[] = {
      {"snmp_get", {{"host", "127.0.0.1"}, {"community", "c"}, {"oids", Json::array()}}, "No OIDs supplied"},
      {"snmp_get",
       {{"host", "core-switch"}, {"community", "c"}, {"oids", {"1.3.6.x"}}},
       "Invalid OID '1.3.6.x': invalid sub-identifier at index 3"},
      {"snmp_get",
       {{"host", "core-switch"}, {"community", "c"}, {"oids", {"1.3"}}},
       "'core-switch' is not a valid IP address"},
      {"snmp_walk",
       {{"host", "127.0.0.1:161"}, {"community", "c"}, {"oid", "1.3"}},
       "'127.0.0.1:161' is not a valid IP address"},
      {"snmp_walk",
       {{"host", "127.0.0.1"}, {"community", "c"}, {"oid", "..."}},
       "Invalid OID '...': cannot be sent to an agent (needs two or more arcs, the first 0, 1 or 2, the "
       "second "
       "below 40 unless the first is 2)"},
      {"snmp_get",
       {{"host", "127.0.0.1"}, {"community", "c"}, {"oids", {"1.3", "5.1"}}},
       "Invalid OID '5.1': cannot be sent to an agent (needs two or more arcs, the first 0, 1 or 2, the "
       "second "
       "below 40 unless the first is 2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.call_json(c.cmd, c.args).error, c.error) << c.args;
}

// Replies real agents do not give.
TEST_F(SnmpAgent, MisbehavingAgent) {
  h.set(SnmpSettings{.timeout_us = 500'000});
  enum Mode {
    NonIncreasing,
    EmptyBulk,
    Endless,
    DropFirst,
    Duplicates,
    Undecodable,
    OtherOid
  } mode = NonIncreasing;
  int seen = 0;
  // One agent serves all modes: the handler captures mode and seen by reference, so an assignment
  // between commands changes the next replies. Both are declared before agent, whose destructor
  // joins the thread that uses them.
  FakeAgent agent(
      "127.0.0.2", 161, [&](const testkit::FakeRequest& r) -> std::optional<std::vector<FakeBinding>> {
        ++seen;
        const Oid& from = r.oids.at(0);
        switch (mode) {
          case NonIncreasing:
            return std::vector<FakeBinding>{{from, FakeAgent::integer(1)}};
          case EmptyBulk:
            // Only the bulk request gets an empty list; any other request is told there is no such
            // object, and the walk is expected to end with no rows and no error.
            if (r.pdu_type == 0xA5) return std::vector<FakeBinding>{};
            return std::vector<FakeBinding>{{from, FakeAgent::no_such_object()}};
          case Endless: {
            // Every row leads to another one inside the subtree.
            std::vector<FakeBinding> out;
            // The first request names the root itself (7 arcs) and gets rows 1 to 20; one that
            // continues from arc 20 gets 21 to 40.
            std::uint32_t next = from.size() > kSystem.size() ? from.back() + 1 : 1;
            for (int i = 0; i < 20; ++i) {
              Oid o = kSystem;
              o.push_back(next + static_cast<std::uint32_t>(i));
              out.push_back({o, FakeAgent::integer(i - 5)});
            }
            return out;
          }
          case DropFirst:
            // No reply to the first datagram, so an answer proves the request was sent again.
            if (seen == 1) return std::nullopt;
            return std::vector<FakeBinding>{{from, FakeAgent::octets("fake")}};
          case Duplicates: {
            Oid o = kSystem;
            o.push_back(3);
            return std::vector<FakeBinding>{{o, FakeAgent::integer(1)}, {o, FakeAgent::integer(2)}};
          }
          case Undecodable:  // an INTEGER that claims five bytes and has one
            return std::vector<FakeBinding>{{from, std::string("\x02\x05\x01", 3)}};
          case OtherOid: {
            Oid o = from;
            o.back() += 1;
            return std::vector<FakeBinding>{{o, FakeAgent::octets("not asked for")}};
          }
        }
        return std::nullopt;
      });

  auto a = walk("1.3.6.1.2.1.1", "127.0.0.2");
  EXPECT_EQ(a.error, "SNMP walk failed: expected value after 1.3.6.1.2.1.1, obtained 1.3.6.1.2.1.1");

  mode = EmptyBulk;
  a = walk("1.3.6.1.2.1.1", "127.0.0.2");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, Json::array());

  mode = Duplicates;
  a = walk("1.3.6.1.2.1.1", "127.0.0.2");
  EXPECT_EQ(a.error, "SNMP walk failed: multiple values obtained for 1.3.6.1.2.1.1.3: 2");

  mode = Endless;
  seen = 0;
  a = walk("1.3.6.1.2.1.1", "127.0.0.2");
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.value.size(), kWalkRowLimit);
  EXPECT_EQ(a.value[0]["oid"], "1.3.6.1.2.1.1.1");
  EXPECT_EQ(a.value[4999]["oid"], "1.3.6.1.2.1.1.5000");
  // The last row says the walk was cut; no other row carries the mark.
  EXPECT_EQ(a.value[4999]["truncated"], true);
  EXPECT_FALSE(a.value[4998].contains("truncated"));
  // Collecting stops one row past the cap, at 5001: 250 replies of 20 bring 5000 rows, and the
  // 251st shows that there is more.
  EXPECT_EQ(seen, 251);

  mode = Undecodable;
  EXPECT_EQ(get({"1.3.6.1.2.1.1.5.0"}, "127.0.0.2").error,
            "SNMP get failed: error decoding incoming message: the agent's reply could not be decoded");
  EXPECT_EQ(walk("1.3.6.1.2.1.1", "127.0.0.2").error,
            "SNMP walk failed: error decoding incoming message: the agent's reply could not be decoded");

  mode = OtherOid;
  EXPECT_EQ(get({"1.3.6.1.2.1.1.5.0"}, "127.0.0.2").error,
            "SNMP get failed: expected value for 1.3.6.1.2.1.1.5.0, obtained 1.3.6.1.2.1.1.5.1");

  mode = DropFirst;
  // DropFirst looks for seen == 1, so the count has to start again from zero.
  seen = 0;
  a = get({"1.3.6.1.2.1.1.5.0"}, "127.0.0.2", "");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value[0]["value"], "fake");
  auto reqs = agent.requests();
  EXPECT_EQ(reqs.back().community, "");  // empty community goes out empty
  EXPECT_EQ(reqs.back().pdu_type, 0xA0);
  EXPECT_EQ(seen, 2);
}

// A stock agent's enterprise subtree holds Opaque-wrapped floats (the load
// averages); every row snmpbulkwalk lists comes back, the floats as Opaque.
TEST_F(SnmpAgent, EnterpriseWalkTakesOpaqueFloats) {
  start_snmpd();
  auto a = walk("1.3.6.1.4");
  ASSERT_TRUE(a.ok) << a.error;
  auto ref = testkit::sh("snmpbulkwalk -v2c -c vxtest -Cr20 -On 127.0.0.1 1.3.6.1.4");
  ASSERT_TRUE(ref.success()) << ref.err;
  std::vector<std::string> want;
  std::istringstream lines(ref.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(".", 0) == 0) want.push_back(line.substr(1, line.find(' ') - 1));
  EXPECT_EQ(oids_of(a.value), want);
  const Json* load = nullptr;
  for (const auto& r : a.value)
    if (r["oid"] == "1.3.6.1.4.1.2021.10.1.6.1") load = &r;
  ASSERT_TRUE(load) << "no laLoadFloat row";
  EXPECT_EQ((*load)["type"], "Opaque");
  std::string v = (*load)["value"];
  // 9f 78 marks a wrapped float and 04 its length; with the four value bytes that makes 7 bytes,
  // shown as 7 * 3 - 1 = 20 characters because the last has no colon.
  EXPECT_EQ(v.rfind("9f:78:04:", 0), 0u) << v;
  EXPECT_EQ(v.size(), 7u * 3 - 1) << v;
}

// Each wrapped kind is shown from the bytes that came over the wire.
TEST_F(SnmpAgent, OpaqueWrappedValuesShowTheirBytes) {
  struct Row {
    std::string tlv;  // the Opaque as sent
    std::string shown;
  };
  // Outer Opaque tag and a one-byte length, so inner must stay below 128 bytes.
  auto opaque = [](const std::string& inner) {
    return std::string{'\x44', static_cast<char>(inner.size())} + inner;
  };
  // Explicit lengths keep the zero bytes that a plain literal would be cut at. The last row has no
  // wrapping and is printable, so it is shown as text rather than hex.
  std::vector<Row> rows = {
      {opaque(std::string("\x9f\x78\x04\x3f\xc0\x00\x00", 7)), "9f:78:04:3f:c0:00:00"},  // 1.5f
      {opaque(std::string("\x9f\x79\x08\xc0\x09\x21\xfb\x54\x44\x2d\x18", 11)),
       "9f:79:08:c0:09:21:fb:54:44:2d:18"},                         // -pi
      {opaque(std::string("\x9f\x7a\x01\xfe", 4)), "9f:7a:01:fe"},  // I64 -2
      {opaque(std::string("\x9f\x7a\x08\x80\x00\x00\x00\x00\x00\x00\x00", 11)),
       "9f:7a:08:80:00:00:00:00:00:00:00"},
      {opaque(std::string("\x9f\x7b\x09\x00\xff\xff\xff\xff\xff\xff\xff\xff", 12)),
       "9f:7b:09:00:ff:ff:ff:ff:ff:ff:ff:ff"},                             // U64 max
      {opaque(std::string("\x9f\x76\x02\x01\x00", 5)), "9f:76:02:01:00"},  // Counter64 256
      {opaque(std::string("\x9f\x7b\x01\x00", 4)), "9f:7b:01:00"},         // U64 0
      {opaque("plain"), "plain"},
  };
  // Read by the agent's thread and advanced by the loop only after a row has been checked, so
  // reply and expectation come from the same row.
  std::atomic<std::size_t> at = 0;
  FakeAgent agent("127.0.0.3", 161,
                  [&](const testkit::FakeRequest& r) -> std::optional<std::vector<FakeBinding>> {
                    return std::vector<FakeBinding>{{r.oids.at(0), rows[at].tlv}};
                  });
  for (; at < rows.size(); ++at) {
    auto a = get({"1.3.6.1.4.1.9.1"}, "127.0.0.3");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value[0]["type"], "Opaque");
    EXPECT_EQ(a.value[0]["value"], rows[at].shown) << at;
  }
}
