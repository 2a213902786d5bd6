// The capture program itself: what each mode keeps and refuses, in a
// namespace with a veth pair.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>

#include "capture/capture_pcap.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "util/child.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
    ns = std::make_unique<testkit::NetNs>("vx-capt");
    ns->must("ip link add vA type veth peer name vB && ip link set vA up && ip link set vB up");
  }
  std::unique_ptr<testkit::NetNs> ns;
};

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

std::string capture_program() { return testkit::built_program("vextorin-capture"); }

// Every record in `out`; a cut-off record ends the list with kind 0.
std::vector<std::pair<char, std::string>> records(const std::string& out) {
  std::vector<std::pair<char, std::string>> list;
  std::size_t at = 0;
  while (at < out.size()) {
    if (out.size() - at < 5) return list.push_back({0, out.substr(at)}), list;
    std::size_t len = std::size_t(std::uint8_t(out[at + 1])) << 24 |
                      std::size_t(std::uint8_t(out[at + 2])) << 16 |
                      std::size_t(std::uint8_t(out[at + 3])) << 8 | std::uint8_t(out[at + 4]);
    if (out.size() - at - 5 < len) return list.push_back({0, out.substr(at)}), list;
    list.push_back({out[at], out.substr(at + 5, len)});
    at += 5 + len;
  }
  return list;
}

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
    auto child = testkit::start(argv, SpawnOptions{Stdio::Pipe, Stdio::Pipe, Stdio::Null, {}});
    ASSERT_TRUE(child);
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

// An ordinary user running a copy that holds the capabilities "fix
// permissions" grants: what a mode's filter does not fit is refused with an
// error and no frame, while loopback and the tun carry traffic.
TEST_F(Capture, OtherUserWithCapabilitiesGetsAnErrorAndNoFrame) {
  ns->must(
      "ip link set lo up && ip tuntap add dev vtun0 mode tun && ip addr add 10.77.0.1/24 dev vtun0 && "
      "ip link set vtun0 up");
  std::string bin = testkit::make_temp_dir("vx-capt-bin");
  struct Remove {
    std::string dir;
    ~Remove() { std::filesystem::remove_all(dir); }
  } remove{bin};
  std::filesystem::copy_file(capture_program(), bin + "/vextorin-capture");
  testkit::must("chmod 755 " + bin + " && setcap cap_net_raw,cap_net_admin+ep " + bin + "/vextorin-capture");
  std::vector<std::string> traffic = ns->exec_prefix();
  traffic.insert(traffic.end(), {"sh", "-c", "ping -q -i 0.05 127.0.0.1 & ping -q -i 0.05 10.77.0.2 & wait"});
  auto pinger = testkit::start(traffic, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  auto as_nobody = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = ns->exec_prefix();
    argv.insert(argv.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=-all",
                             bin + "/vextorin-capture"});
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  };

  // The capabilities do reach the ordinary user: an Ethernet interface listens.
  {
    auto child = testkit::start(as_nobody({"vB"}), SpawnOptions{Stdio::Null, Stdio::Pipe, Stdio::Null, {}});
    ASSERT_TRUE(child);
    int fd = child->take_stdout();
    auto [kind, payload] = first_record(fd);
    child->kill_and_reap();
    ::close(fd);
    EXPECT_EQ(kind, 'L') << payload;
  }

  std::string discover = valid_discover();
  struct {
    std::vector<std::string> args;
    std::string error;  // the one record written
  } rows[] = {
      {{"any"}, "0\tCapture needs one interface, not \"any\""},
      {{"vtun0"},
       "0\tvtun0 is not an Ethernet interface (link type RAW): LLDP and CDP frames are captured on "
       "Ethernet only"},
      {{"dhcp", "vtun0", "500"}, "0\tvtun0 is not an Ethernet interface: the DHCP probe needs one"},
      {{"dhcp", "any", "500"}, "19\tNo such device"},
      {{"scan", "any"}, "19\tNo such device"},
  };
  for (const auto& r : rows) {
    auto res = run_capture(as_nobody(r.args), 10s, &discover);
    EXPECT_EQ(res.exit_code(), 1) << r.args[0];
    auto got = records(res.out);
    ASSERT_EQ(got.size(), 1u) << r.args[0] << ": " << res.out.size() << " bytes";
    EXPECT_EQ(got[0].first, 'E') << r.args[0];
    EXPECT_EQ(got[0].second, r.error);
  }
  pinger->kill_and_reap();
}

// A filter that does not compile, or does not fit the link, stops the capture
// before anything is read.
TEST_F(Capture, FilterThatDoesNotCompileIsAnError) {
  int home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  int inside = ::open(("/run/netns/" + ns->name()).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(home, 0);
  ASSERT_GE(inside, 0);
  ASSERT_EQ(::setns(inside, CLONE_NEWNET), 0);
  // The library's own words vary between its releases: its key phrase.
  struct {
    const char* filter;
    std::string phrase;
  } rows[] = {
      {"ether proto 0x88cc or", "syntax error"},
      {"wlan type mgt", "802.11"},
  };
  for (const auto& r : rows) {
    capture::FilteredCapture c;
    capture::CaptureFailure why;
    EXPECT_FALSE(c.open("vB", r.filter, why)) << r.filter;
    EXPECT_EQ(why.err, 0);
    EXPECT_TRUE(why.text.starts_with("Could not compile the capture filter: ")) << why.text;
    EXPECT_NE(why.text.find(r.phrase), std::string::npos) << why.text;
  }
  capture::FilteredCapture ok;
  capture::CaptureFailure why;
  EXPECT_TRUE(ok.open("vB", "ether proto 0x88cc", why)) << why.text;
  EXPECT_EQ(::setns(home, CLONE_NEWNET), 0);
  ::close(home);
  ::close(inside);
}
