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
    std::string path = std::string(VX_TEST_BINARY_DIR) + "/bin:" + std::getenv("PATH");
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
  ASSERT_TRUE(ev.wait_for_count("discovery://stopped", 1, 5s));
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
  ASSERT_TRUE(ev.wait_for_count("discovery://stopped", 1, 5s));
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
  int err = 0;
  auto lldpd = Child::spawn({"ip", "netns", "exec", ns->name(), "/usr/sbin/lldpd", "-d", "-I", "vA", "-u",
                             dir + "/ctl", "-m", "10.9.8.7", "-S", "test switch", "-O", dir + "/none.conf"},
                            SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}}, &err);
  ASSERT_TRUE(lldpd) << err;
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
  std::vector<std::string> prefix = ns->exec_prefix();
  for (const char* a : {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"})
    prefix.push_back(a);
  std::string path = std::string(VX_TEST_BINARY_DIR) + "/bin:" + std::getenv("PATH");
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

namespace {

// The first record the capture program writes: kind and payload.
std::pair<char, std::string> first_record(int fd) {
  std::string buf;
  char chunk[4096];
  while (buf.size() < 5 || buf.size() < 5 + (std::size_t(std::uint8_t(buf[3])) << 8 | std::uint8_t(buf[4]))) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return {0, buf};
    buf.append(chunk, static_cast<std::size_t>(n));
  }
  return {buf[0], buf.substr(5, std::size_t(std::uint8_t(buf[3])) << 8 | std::uint8_t(buf[4]))};
}

std::string capture_program() { return std::string(VX_TEST_BINARY_DIR) + "/bin/vextorin-capture"; }

}  // namespace

std::string valid_discover() {
  std::string d(243, '\0');
  d[0] = 1, d[1] = 1, d[2] = 6;
  d.replace(236, 7, "\x63\x82\x53\x63\x35\x01\x01");
  return d;
}

// Even started with every capability (as root), a listening capture and a
// waiting DHCP probe hold only cap_net_raw.
TEST_F(Capture, ModesKeepOnlyCapNetRaw) {
  for (std::vector<std::string> args : {std::vector<std::string>{"vB"}, {"dhcp", "vB", "5000"}}) {
    std::vector<std::string> argv = ns->exec_prefix();
    argv.push_back(capture_program());
    argv.insert(argv.end(), args.begin(), args.end());
    int err = 0;
    auto child = Child::spawn(argv, SpawnOptions{Stdio::Pipe, Stdio::Pipe, Stdio::Null, {}}, &err);
    ASSERT_TRUE(child) << err;
    int in = child->take_stdin();
    if (args.size() > 1) {
      std::string d = valid_discover();
      ASSERT_EQ(::write(in, d.data(), d.size()), static_cast<ssize_t>(d.size()));
    }
    ::close(in);
    int fd = child->take_stdout();
    auto [kind, payload] = first_record(fd);
    EXPECT_EQ(kind, 'L') << payload;
    std::string status =
        testkit::sh("grep -E '^Cap(Prm|Eff|Inh|Amb)' /proc/" + std::to_string(child->pid()) + "/status").out;
    child->kill_and_reap();
    ::close(fd);
    EXPECT_EQ(status,
              "CapInh:\t0000000000000000\nCapPrm:\t0000000000002000\nCapEff:\t0000000000002000\n"
              "CapAmb:\t0000000000000000\n")
        << args[0];
  }
}

// The privileged modes refuse what they are not for.
TEST_F(Capture, HelperModesRefuseOtherWork) {
  std::string discover = valid_discover();
  struct {
    std::vector<std::string> args;
    std::string input;
    std::string error;  // the error record's payload
  } rows[] = {
      {{"dhcp", "vB", "500"}, std::string(300, '\x01'), "22\tstandard input is not a DHCPDISCOVER"},
      {{"dhcp", "vB", "99999999"}, "", "22\tinvalid wait"},
      {{"dhcp", "nosuch0", "500"}, discover, "19\tNo such device"},
      {{"scan", "nosuch0"}, "", "19\tNo such device"},
  };
  for (const auto& r : rows) {
    std::vector<std::string> argv = ns->exec_prefix();
    argv.push_back(capture_program());
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    auto res = run_capture(argv, 10s, &r.input);
    EXPECT_EQ(res.exit_code(), 1) << r.error;
    ASSERT_GE(res.out.size(), 5u) << r.error;
    EXPECT_EQ(res.out.substr(5), r.error);
  }
}
