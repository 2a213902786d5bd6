/*
 * Sends real magic packets from one network namespace to another and compares the bytes that
 * arrive. A veth pair joins the two; socat in the second writes what it receives to a file, while
 * the command host calls wake_on_lan from the first. The listener has to be bound before the first
 * call, since UDP does not keep a datagram for a socket that opens later.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string read_file(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

// The magic packet leaves a sender namespace by broadcast and a listener in a
// peer namespace receives exactly 102 bytes.
TEST(WakeOnLanNet, ListenerReceivesMagicPacket) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs a("vx-wola"), b("vx-wolb");
  // The process id keeps runs apart, and the modulo holds a name to seven characters, within
  // Linux's limit of 15 for interfaces.
  std::string va = "wa" + std::to_string(::getpid() % 100000),
              vb = "wb" + std::to_string(::getpid() % 100000);
  testkit::must("ip link add " + va + " netns " + a.name() + " type veth peer name " + vb + " netns " +
                b.name());
  a.must("ip link set lo up && ip addr add 10.77.0.1/24 dev " + va + " && ip link set " + va +
         " up && ip route add default dev " + va);
  b.must("ip link set lo up && ip addr add 10.77.0.2/24 dev " + vb + " && ip link set " + vb + " up");
  std::string dir = testkit::make_temp_dir("vx-wol");
  std::vector<std::string> argv = b.exec_prefix();
  for (const char* s : {"socat", "-u", "UDP4-RECV:9,broadcast", ""}) argv.push_back(s);
  argv.back() = "CREATE:" + dir + "/got";
  auto peer = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  ASSERT_TRUE(peer);
  ASSERT_EQ(
      b.run("for i in $(seq 50); do ss -lun | grep -q ':9 ' && exit 0; sleep 0.1; done; exit 1").exit_code(),
      0);

  testkit::CmdHost host(a.exec_prefix());
  auto r = host.call("wake_on_lan", Json{{"mac", "00-1a-2b-3c-4d-5e"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.value.is_null());
  r = host.call("wake_on_lan", Json{{"mac", "001A.2B3C.4D5E"}, {"broadcast", "10.77.0.255"}});
  ASSERT_TRUE(r.ok) << r.error;

  std::string got;
  // Waits up to 600 * 50 ms = 30 s, but stops as soon as both packets, 2 * 102 bytes, are in the
  // file.
  for (int i = 0; i < 600 && got.size() < 204; ++i) {
    std::this_thread::sleep_for(50ms);
    got = read_file(dir + "/got");
  }
  peer->kill_and_reap();
  fs::remove_all(dir);
  ASSERT_EQ(got.size(), 204u);
  std::string one = std::string(6, '\xFF');
  for (int i = 0; i < 16; ++i) one += std::string("\x00\x1a\x2b\x3c\x4d\x5e", 6);
  EXPECT_EQ(got.substr(0, 102), one);
  EXPECT_EQ(got.substr(102), one);
}
