// The capture program itself: what each mode keeps and refuses, in a
// namespace with a veth pair.
#include <gtest/gtest.h>
#include <unistd.h>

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
