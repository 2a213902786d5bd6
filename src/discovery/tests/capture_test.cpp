// Captures real frames sent on one end of a veth pair, inside a namespace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "frames.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

std::string hex(const frames::Buf& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (auto c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
    ns = std::make_unique<testkit::NetNs>("vx-disc");
    ns->must("ip link add vA type veth peer name vB && ip link set vA up && ip link set vB up");
    std::string path = testkit::binary_path("bin") + ":" + std::getenv("PATH");
    host = std::make_unique<testkit::CmdHost>(ns->exec_prefix(), std::vector<std::string>{"PATH=" + path});
  }
  // Sends on vA (seen on vB), or on `from`.
  void send(const std::vector<frames::Buf>& fs, const std::string& from = "vA") {
    std::string line =
        "/usr/bin/python3 -c 'import socket,sys,binascii; s=socket.socket(socket.AF_PACKET,socket.SOCK_RAW); "
        "s.bind((\"" +
        from + "\",0)); [s.send(binascii.unhexlify(h)) for h in sys.argv[1:]]'";
    for (const auto& f : fs) line += " " + hex(f);
    ns->must(line);
  }
  std::unique_ptr<testkit::NetNs> ns;
  std::unique_ptr<testkit::CmdHost> host;
};

}  // namespace

TEST_F(Capture, NeighboursFromBothProtocolsThenStopped) {
  ASSERT_TRUE(host->call("start_discovery", Json{{"interface", "vB"}}).ok);
  auto& ev = host->events();
  ASSERT_TRUE(ev.wait_for_count("discovery://listening", 1, 10s));
  EXPECT_EQ(ev.events("discovery://listening")[0].payload, "vB");
  // Other traffic on the wire must not show up.
  frames::Buf noise = frames::cat({frames::Buf(6, 0xFF), frames::kSrc, {0x08, 0x06}, frames::Buf(46, 0)});
  send({noise, frames::sample_lldp(), frames::sample_cdp()});
  ASSERT_TRUE(ev.wait_for_count("discovery://neighbor", 2, 10s));
  auto got = ev.events("discovery://neighbor");
  EXPECT_EQ(got[0].payload["deviceId"], "core-sw1");
  EXPECT_EQ(got[0].payload["mgmtAddress"], "10.0.0.2");
  EXPECT_EQ(got[1].payload["protocol"], "CDP");
  EXPECT_EQ(got[1].payload["portId"], "GigabitEthernet0/3");

  ASSERT_TRUE(host->call("stop_discovery").ok);
  ASSERT_TRUE(ev.wait_for_count("discovery://stopped", 1, 30s));
  send({frames::sample_lldp()});  // nobody listens
  // A new run and its first frame mark the end of the stopped window.
  ASSERT_TRUE(host->call("start_discovery", Json{{"interface", "vB"}}).ok);
  ASSERT_TRUE(ev.wait_for_count("discovery://listening", 2, 10s));
  send({frames::sample_cdp()});
  ASSERT_TRUE(ev.wait_for_count("discovery://neighbor", 3, 10s));
  got = ev.events("discovery://neighbor");
  EXPECT_EQ(got[2].payload["protocol"], "CDP");
  EXPECT_EQ(ev.count("discovery://error"), 0u);
  EXPECT_EQ(ev.count("discovery://stopped"), 1u);
}

TEST_F(Capture, SecondStartSupersedesTheFirst) {
  auto& ev = host->events();
  ASSERT_TRUE(host->call("start_discovery", Json{{"interface", "vB"}}).ok);
  ASSERT_TRUE(ev.wait_for_count("discovery://listening", 1, 10s));
  ASSERT_TRUE(host->call("start_discovery", Json{{"interface", "vA"}}).ok);
  ASSERT_TRUE(ev.wait_for_count("discovery://listening", 2, 10s));
  EXPECT_EQ(ev.events("discovery://listening")[1].payload, "vA");
  send({frames::sample_lldp()});  // seen only on vB, the superseded run
  // Sent from vB, seen by the current run: it comes after anything the
  // superseded run could have reported.
  send({frames::sample_cdp()}, "vB");
  ASSERT_TRUE(ev.wait_for_count("discovery://neighbor", 1, 10s));
  auto got = ev.events("discovery://neighbor");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].payload["protocol"], "CDP");
  ASSERT_TRUE(host->call("stop_discovery").ok);
  ASSERT_TRUE(ev.wait_for_count("discovery://stopped", 1, 30s));
  // Only the current run says stopped: checked once a later run listens.
  ASSERT_TRUE(host->call("start_discovery", Json{{"interface", "vB"}}).ok);
  ASSERT_TRUE(ev.wait_for_count("discovery://listening", 3, 10s));
  EXPECT_EQ(ev.count("discovery://stopped"), 1u);
}

TEST_F(Capture, UnknownInterfaceListsWhatWasSeen) {
  ASSERT_TRUE(host->call("start_discovery", Json{{"interface", "nope0"}}).ok);
  auto& ev = host->events();
  ASSERT_TRUE(ev.wait_for_count("discovery://error", 1, 10s));
  Json e = ev.events("discovery://error")[0].payload;
  std::string msg = e["message"];
  EXPECT_EQ(msg.rfind("No suitable interface found for capture. Seen: lo (mac=false)", 0), 0u) << msg;
  EXPECT_NE(msg.find("; vA (mac=true)"), std::string::npos) << msg;
  EXPECT_NE(msg.find("; vB (mac=true)"), std::string::npos) << msg;
  EXPECT_EQ(e["needsPrivilege"], false);
  // The failed run says nothing more: checked once a later run listens.
  ASSERT_TRUE(host->call("start_discovery", Json{{"interface", "vB"}}).ok);
  ASSERT_TRUE(ev.wait_for_count("discovery://listening", 1, 10s));
  EXPECT_EQ(ev.events("discovery://listening")[0].payload, "vB");
  EXPECT_EQ(ev.count("discovery://stopped"), 0u);
}

TEST_F(Capture, RealLldpSender) {
  if (!std::filesystem::exists("/usr/sbin/lldpd")) GTEST_SKIP() << "no lldpd";
  ns->must("ip addr add 10.9.8.7/24 dev vA");
  std::string dir = testkit::make_temp_dir("vx-lldpd");
  // lldpcli reaches lldpd's socket as an unprivileged user.
  testkit::must("touch " + dir + "/none.conf && chmod 755 " + dir);
  ASSERT_TRUE(host->call("start_discovery", Json{{"interface", "vB"}}).ok);
  auto& ev = host->events();
  ASSERT_TRUE(ev.wait_for_count("discovery://listening", 1, 10s));
  auto lldpd = testkit::start({"ip", "netns", "exec", ns->name(), "/usr/sbin/lldpd", "-d", "-I", "vA", "-u",
                               dir + "/ctl", "-m", "10.9.8.7", "-S", "test switch", "-O", dir + "/none.conf"},
                              SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  ASSERT_TRUE(lldpd);
  bool seen = ev.wait_for_count("discovery://neighbor", 1, 15s);
  lldpd->kill(15);
  lldpd->wait();
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(seen);
  Json n = ev.events("discovery://neighbor")[0].payload;
  EXPECT_EQ(n["protocol"], "LLDP");
  EXPECT_EQ(n["software"], "test switch");
  EXPECT_EQ(n["mgmtAddress"], "10.9.8.7");
  EXPECT_EQ(n["portId"].is_string(), true);
  EXPECT_EQ(n["ttl"], 120);
}

TEST_F(Capture, WithoutCapturePrivilege) {
  testkit::ProgramCopies bin({"vextorin-cmdhost", "vextorin-capture"});
  std::vector<std::string> prefix = ns->exec_prefix();
  // The built host's path, appended by CmdHost, becomes $0 and is ignored.
  for (const std::string& a : {std::string("setpriv"), std::string("--reuid=nobody"),
                               std::string("--regid=nogroup"), std::string("--clear-groups"),
                               std::string("sh"), std::string("-c"), "exec " + bin.path("vextorin-cmdhost")})
    prefix.push_back(a);
  std::string path = bin.dir() + ":" + std::getenv("PATH");
  testkit::CmdHost user(prefix, {"PATH=" + path, "XDG_DATA_HOME=/tmp"});
  ASSERT_TRUE(user.call("start_discovery", Json{{"interface", "vB"}}).ok);
  ASSERT_TRUE(user.events().wait_for_count("discovery://error", 1, 10s));
  EXPECT_EQ(dump_json(user.events().events("discovery://error")[0].payload),
            R"j({"message":"Operation not permitted (os error 1)","needsPrivilege":true})j");
  // Nothing follows the error: checked once a second start has failed too.
  ASSERT_TRUE(user.call("start_discovery", Json{{"interface", "vA"}}).ok);
  ASSERT_TRUE(user.events().wait_for_count("discovery://error", 2, 10s));
  EXPECT_EQ(user.events().count("discovery://listening") + user.events().count("discovery://stopped"), 0u);
}

// The installed scheme: the capture program root:vextorin-capture 0750, the
// group in an /etc of the test's own (a copy, in a mount namespace). Outside
// the group the error says how to join; listed in the group but not yet in
// this session, to log in again; with the group held, the program runs (and
// here lacks its capability).
TEST_F(Capture, OnlyTheCaptureGroupRunsTheProgram) {
  std::string dir = testkit::make_temp_dir("vx-disc-group");
  struct Remove {
    std::string dir;
    ~Remove() { std::filesystem::remove_all(dir); }
  } remove{dir};
  for (const char* name : {"vextorin-cmdhost", "vextorin-capture"})
    std::filesystem::copy_file(testkit::built_program(name), dir + "/" + name);
  const std::string gid = "64123";
  testkit::must("chmod 755 " + dir + " && chown root:" + gid + " " + dir + "/vextorin-capture && chmod 750 " +
                dir + "/vextorin-capture && cp -a /etc " + dir + "/etc");
  struct {
    std::string member;  // the group's member list in /etc/group
    std::string groups;  // setpriv's supplementary groups
    std::string error;
  } rows[] = {
      {"", "--clear-groups",
       R"j({"message":"Only members of the group vextorin-capture may capture packets: choose \"Grant packet capture access\", or run \"sudo usermod -aG vextorin-capture $USER\" and log in again.","needsPrivilege":true})j"},
      {"nobody", "--clear-groups",
       R"j({"message":"You were added to the group vextorin-capture after this session began: log out and back in, then start the capture again.","needsPrivilege":false})j"},
      {"nobody", "--groups=" + gid,
       R"j({"message":"Operation not permitted (os error 1)","needsPrivilege":true})j"},
  };
  for (const auto& r : rows) {
    testkit::must("grep -v '^vextorin-capture:' /etc/group > " + dir +
                  "/etc/group && echo 'vextorin-capture:x:" + gid + ":" + r.member + "' >> " + dir +
                  "/etc/group");
    // The built host's path, appended by CmdHost, becomes $0 and is ignored.
    std::vector<std::string> prefix = ns->exec_prefix();
    prefix.insert(prefix.end(),
                  {"unshare", "-m", "sh", "-c",
                   "mount --bind " + dir + "/etc /etc && exec setpriv --reuid=nobody --regid=nogroup " +
                       r.groups + " " + dir + "/vextorin-cmdhost"});
    testkit::CmdHost user(prefix, {"XDG_DATA_HOME=/tmp"});
    ASSERT_TRUE(user.call("start_discovery", Json{{"interface", "vB"}}).ok);
    ASSERT_TRUE(user.events().wait_for_count("discovery://error", 1, 10s)) << r.groups;
    EXPECT_EQ(dump_json(user.events().events("discovery://error")[0].payload), r.error);
  }
}
