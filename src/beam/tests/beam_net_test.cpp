#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "beam/beam_net.hpp"
#include "beam/beam_wire.hpp"
#include "testkit/silent_resolver.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono;

namespace {

// Two namespaces on one link: the sharer at 10.44.0.1, the receiver at .2.
struct BeamLink {
  testkit::NetNs a{"vx-beama"}, b{"vx-beamb"};
  std::string va, vb;  // the sharer's and the receiver's end
  BeamLink() {
    std::string tag = std::to_string(::getpid() % 100000);
    va = "ba" + tag;
    vb = "bb" + tag;
    testkit::must("ip link add " + va + " netns " + a.name() + " type veth peer name " + vb + " netns " +
                  b.name());
    a.must("ip link set lo up && ip addr add 10.44.0.1/24 dev " + va + " && ip link set " + va +
           " up && ip route add default dev " + va);
    b.must("ip link set lo up && ip addr add 10.44.0.2/24 dev " + vb + " && ip link set " + vb +
           " up && ip route add default dev " + vb);
  }
};

// 3 MiB: more than the socket buffers along the link hold.
std::string big_payload() {
  std::string p(3u << 20, 'a');
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<char>('a' + i % 26);
  return p;
}

// Whether the sharer soon has payload bytes queued towards a peer.
bool sharer_sending(const BeamLink& link, int port) {
  return link.a
             .run("for i in $(seq 100); do ss -Htn state established '( sport = :" + std::to_string(port) +
                  " )' | awk '$2 > 0 { f = 1 } END { exit !f }' && exit 0; sleep 0.1; done; exit 1")
             .exit_code() == 0;
}

}  // namespace

TEST(BeamNet, ShareListenPullOnce) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  BeamLink link;
  testkit::CmdHost sharer(link.a.exec_prefix()), receiver(link.b.exec_prefix());
  auto r = receiver.call("beam_listen_nearby");
  ASSERT_TRUE(r.ok) << r.error;

  std::string payload = "sealed:" + std::string(100000, 'p') + " é";
  auto first = sharer.call("beam_start_share", Json{{"payload", "old"}, {"name", "Old"}});
  ASSERT_TRUE(first.ok) << first.error;
  auto s = sharer.call("beam_start_share", Json{{"payload", payload}, {"name", "Desk \"1\""}});
  ASSERT_TRUE(s.ok) << s.error;
  int port = s.value.get<int>();
  EXPECT_NE(port, first.value.get<int>());

  // Announcements of the live share arrive about every 2 seconds.
  auto& events = receiver.events();
  auto desk = [&](const std::vector<testkit::RecordedEvent>& ev) {
    int n = 0;
    for (const auto& e : ev)
      if (e.name == "beam://discovered" && e.payload["name"] == "Desk \"1\"") ++n;
    return n;
  };
  // Spaced by the period, not a flood: half of it leaves room for a first
  // announcement read late.
  auto t0 = steady_clock::now();
  ASSERT_TRUE(events.wait_until([&](const auto& ev) { return desk(ev) >= 1; }, 30s));
  ASSERT_TRUE(events.wait_until([&](const auto& ev) { return desk(ev) >= 2; }, 30s));
  EXPECT_GE(steady_clock::now() - t0, milliseconds(1000));
  for (const auto& e : events.events("beam://discovered")) {
    if (e.payload["name"] != "Desk \"1\"") continue;
    EXPECT_EQ(e.payload, (Json{{"ip", "10.44.0.1"}, {"name", "Desk \"1\""}, {"port", port}}));
  }

  // The replaced share no longer accepts.
  auto old = sharer.call("beam_pull_payload", Json{{"ip", "127.0.0.1"}, {"port", first.value}});
  EXPECT_FALSE(old.ok);
  EXPECT_NE(old.error.find("Connection refused (os error 111)"), std::string::npos) << old.error;

  auto got = receiver.call("beam_pull_payload", Json{{"ip", "10.44.0.1"}, {"port", port}});
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.value, payload);
  auto again = receiver.call("beam_pull_payload", Json{{"ip", "10.44.0.1"}, {"port", port}});
  ASSERT_FALSE(again.ok);
  std::string where = "10.44.0.1:" + std::to_string(port);
  EXPECT_TRUE(again.error.rfind("failed to connect to sender at " + where + ": ", 0) == 0 ||
              again.error.rfind("failed to read payload from sender: ", 0) == 0)
      << again.error;

  EXPECT_TRUE(sharer.call("beam_stop_share").ok);
  EXPECT_TRUE(receiver.call("beam_stop_listening").ok);
  // A stopped listener lets the port go; a new one can take it again.
  r = receiver.call("beam_listen_nearby");
  EXPECT_TRUE(r.ok) << r.error;
  r = receiver.call("beam_listen_nearby");
  EXPECT_TRUE(r.ok) << r.error;
}

// A stopped share or listener keeps no descriptor of its own (its socket,
// the stop's wake-up), however often it is started and stopped again.
TEST(BeamNet, StoppedLoopsKeepNoDescriptor) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  BeamLink link;
  testkit::CmdHost host(link.a.exec_prefix());
  auto open_fds = [&] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(host.pid()) + "/fd"))
      ++n;
    return n;
  };
  ASSERT_TRUE(host.call("list_interfaces").ok);
  const std::size_t base = open_fds();
  for (int i = 0; i < 5; ++i) {
    auto l = host.call("beam_listen_nearby");
    ASSERT_TRUE(l.ok) << l.error;
    auto s = host.call("beam_start_share", Json{{"payload", "p"}, {"name", "n"}});
    ASSERT_TRUE(s.ok) << s.error;
    ASSERT_TRUE(host.call("beam_stop_listening").ok);
    ASSERT_TRUE(host.call("beam_stop_share").ok);
  }
  EXPECT_TRUE(testkit::eventually([&] { return open_fds() == base; }, 30s))
      << open_fds() << " against " << base;
}

// Port scans, a stray request and a silent connection leave the share to
// the real receiver; the sharer hears how each share ended.
TEST(BeamNet, ShareOutlivesConnectionsThatAreNotAPull) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  BeamLink link;
  testkit::CmdHost sharer(link.a.exec_prefix()), receiver(link.b.exec_prefix());
  auto s = sharer.call("beam_start_share", Json{{"payload", "sealed"}, {"name", "Desk"}});
  ASSERT_TRUE(s.ok) << s.error;
  std::string port = std::to_string(s.value.get<int>());
  std::string to = "/dev/tcp/10.44.0.1/" + port;
  // The silent one first, so it waits through everything that follows.

  std::vector<std::string> argv = link.b.exec_prefix();
  argv.insert(argv.end(), {"bash", "-c", "exec 3<>" + to + " && exec sleep 20"});
  auto silent = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  ASSERT_TRUE(silent);
  std::string at = "TCP:10.44.0.1:" + port;
  for (int i = 0; i < 5; ++i) link.b.must("socat -u /dev/null " + at);
  (void)link.b.run("printf 'GET / HTTP/1.0\\r\\n\\r\\n' | socat - " + at + " >/dev/null");

  auto got = receiver.call("beam_pull_payload", Json{{"ip", "10.44.0.1"}, {"port", s.value}});
  silent->kill_and_reap();
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.value, "sealed");
  auto& events = sharer.events();
  ASSERT_TRUE(events.wait_for_count("beam://share-ended", 1, 30s));
  EXPECT_EQ(events.events("beam://share-ended")[0].payload, (Json{{"port", s.value}, {"delivered", true}}));

  // A share stopped before anyone pulled ends undelivered.
  s = sharer.call("beam_start_share", Json{{"payload", "again"}, {"name", "Desk"}});
  ASSERT_TRUE(s.ok) << s.error;
  ASSERT_TRUE(sharer.call("beam_stop_share").ok);
  ASSERT_TRUE(events.wait_for_count("beam://share-ended", 2, 30s));
  EXPECT_EQ(events.events("beam://share-ended")[1].payload, (Json{{"port", s.value}, {"delivered", false}}));
}

TEST(BeamNet, ShareRefusedWhereNoAnnouncementCanBeSent) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  // An address on the link but no default route: the limited broadcast has no way out.
  testkit::NetNs ns("vx-beamr");
  std::string tag = std::to_string(::getpid() % 100000);
  std::string va = "br" + tag, vb = "bs" + tag;
  testkit::NetNs peer("vx-beams");
  testkit::must("ip link add " + va + " netns " + ns.name() + " type veth peer name " + vb + " netns " +
                peer.name());
  ns.must("ip link set lo up && ip addr add 10.45.0.1/24 dev " + va + " && ip link set " + va + " up");
  testkit::CmdHost host(ns.exec_prefix());
  auto s = host.call("beam_start_share", Json{{"payload", "p"}, {"name", "Desk"}});
  ASSERT_FALSE(s.ok);
  EXPECT_EQ(s.error, "cannot announce the share on this network: Network is unreachable (os error 101)");
}

TEST(BeamNet, ListenerPortHeldElsewhere) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs ns("vx-beamp");
  ns.must("ip link set lo up");
  std::vector<std::string> argv = ns.exec_prefix();
  argv.insert(argv.end(), {"socat", "-u", "UDP4-RECV:8282", "/dev/null"});
  auto holder = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  ASSERT_TRUE(holder);
  ASSERT_EQ(ns.run("for i in $(seq 50); do ss -lun | grep -q ':8282 ' && exit 0; sleep 0.1; done; exit 1")
                .exit_code(),
            0);
  testkit::CmdHost host(ns.exec_prefix());
  auto r = host.call("beam_listen_nearby");
  holder->kill_and_reap();
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error, "failed to bind UDP listener on port 8282: Address already in use (os error 98)");
}

// Run inside a namespace whose name server never answers (below): the
// pull's one deadline covers the sender's name lookup too.
TEST(BeamSilentResolver, DISABLED_PullEndsAtItsLimit) {
  auto t0 = steady_clock::now();
  auto pulled = beam_pull("silent.vx-test", 9, seconds(2));
  EXPECT_FALSE(pulled) << "the pull succeeded";
  EXPECT_EQ(pulled.error().text, "Could not resolve silent.vx-test within 2 s");
  // Well before the resolver's own 30 s.
  EXPECT_LT(steady_clock::now() - t0, seconds(10));
  // Asked for 7.5 s ago (a wait for a thread): half a second is left, far
  // less than a fresh limit.
  t0 = steady_clock::now();
  auto late = beam_pull("silent.vx-test", 9, seconds(8), t0 - milliseconds(7500));
  ASSERT_FALSE(late) << "the pull succeeded";
  EXPECT_EQ(late.error().text, "Could not resolve silent.vx-test within 8 s");
  EXPECT_LT(steady_clock::now() - t0, seconds(4));
}

TEST(BeamSilentResolver, PullEndsAtItsLimit) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::SilentResolverNs ns("vx-beam-dns");
  ASSERT_TRUE(ns.ready());
  EXPECT_TRUE(ns.run_test_inside("BeamSilentResolver.DISABLED_PullEndsAtItsLimit"));
}

// A puller that asks and then reads nothing is dropped once it stalls, and
// the share then serves the next one in full.
TEST(BeamNet, StalledPullerIsDroppedAndTheNextIsServed) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  BeamLink link;
  testkit::CmdHost sharer(link.a.exec_prefix()), receiver(link.b.exec_prefix());
  const std::string payload = big_payload();
  auto s = sharer.call("beam_start_share", Json{{"payload", payload}, {"name", "Desk"}});
  ASSERT_TRUE(s.ok) << s.error;
  int port = s.value.get<int>();

  std::string request(kBeamRequest.substr(0, kBeamRequest.size() - 1));
  std::vector<std::string> argv = link.b.exec_prefix();
  argv.insert(argv.end(), {"bash", "-c",
                           "exec 3<>/dev/tcp/10.44.0.1/" + std::to_string(port) + " && printf '" + request +
                               "\\n' >&3 && exec sleep 60"});
  auto stalled = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  ASSERT_TRUE(stalled);
  ASSERT_TRUE(sharer_sending(link, port));

  auto t0 = steady_clock::now();
  auto got = receiver.call("beam_pull_payload", Json{{"ip", "10.44.0.1"}, {"port", port}}, 60s);
  auto took = duration_cast<milliseconds>(steady_clock::now() - t0);
  stalled->kill_and_reap();
  ASSERT_TRUE(got.ok) << got.error;
  ASSERT_TRUE(got.value.is_string());
  EXPECT_TRUE(got.value.get_ref<const std::string&>() == payload);
  // The stalled peer is dropped within a few stall limits (its kernel may
  // still take a window's worth now and then), well before the 30 s a
  // whole write may last.
  EXPECT_LT(took, 25s) << took.count() << " ms";
  std::printf("stalled puller: the next pull took %lld ms\n", static_cast<long long>(took.count()));
  auto& events = sharer.events();
  ASSERT_TRUE(events.wait_for_count("beam://share-ended", 1, 30s));
  EXPECT_EQ(events.events("beam://share-ended")[0].payload, (Json{{"port", port}, {"delivered", true}}));
}

// The sharer's CPU time so far, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// A sharer out of descriptors, with a crowd of silent connections waiting,
// rests instead of spinning on the connection it cannot take, and a real
// puller is served before the crowd's own time is up.
TEST(BeamNet, ShareOutOfDescriptorsServesAPullerWithoutSpinning) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  BeamLink link;
  testkit::CmdHost sharer(link.a.exec_prefix()), receiver(link.b.exec_prefix());
  auto s = sharer.call("beam_start_share", Json{{"payload", "sealed"}, {"name", "Desk"}});
  ASSERT_TRUE(s.ok) << s.error;
  const std::string port = std::to_string(s.value.get<int>());
  // Room for three more descriptors (the gaps below the highest one too).
  int highest = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(sharer.pid()) + "/fd"))
    highest = std::max(highest, std::stoi(e.path().filename().string()));
  testkit::must("prlimit --pid " + std::to_string(sharer.pid()) + " --nofile=" + std::to_string(highest + 4) +
                ":");

  std::string crowd = "exec";
  for (int fd = 3; fd < 15; ++fd) crowd += " " + std::to_string(fd) + "<>/dev/tcp/10.44.0.1/" + port;
  std::vector<std::string> argv = link.b.exec_prefix();
  argv.insert(argv.end(), {"bash", "-c", crowd + " && exec sleep 30"});
  auto silent = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  ASSERT_TRUE(silent);
  ASSERT_EQ(link.b
                .run("for i in $(seq 50); do [ $(ss -Htn '( dport = :" + port +
                     " )' | wc -l) -ge 12 ] && exit 0; sleep 0.1; done; exit 1")
                .exit_code(),
            0);
  long before = cpu_ticks(sharer.pid());
  std::this_thread::sleep_for(2s);
  long spent = cpu_ticks(sharer.pid()) - before;
  EXPECT_LT(spent, ::sysconf(_SC_CLK_TCK) / 10) << "ticks in 2 s";

  auto t0 = steady_clock::now();
  auto got = receiver.call("beam_pull_payload", Json{{"ip", "10.44.0.1"}, {"port", s.value}});
  auto took = steady_clock::now() - t0;
  silent->kill_and_reap();
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.value, "sealed");
  EXPECT_LT(took, kBeamRequestLimit) << duration_cast<milliseconds>(took).count() << " ms";
  auto& events = sharer.events();
  ASSERT_TRUE(events.wait_for_count("beam://share-ended", 1, 30s));
  EXPECT_EQ(events.events("beam://share-ended")[0].payload, (Json{{"port", s.value}, {"delivered", true}}));
}

// A share stopped while its payload is on a slow link leaves the puller
// with an error that says so, not with the part that arrived.
TEST(BeamNet, ShareStoppedMidTransferIsAnErrorAtThePuller) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  BeamLink link;
  link.a.must("tc qdisc add dev " + link.va + " root tbf rate 4mbit burst 32kbit latency 400ms");
  testkit::CmdHost sharer(link.a.exec_prefix()), receiver(link.b.exec_prefix());
  auto s = sharer.call("beam_start_share", Json{{"payload", big_payload()}, {"name", "Desk"}});
  ASSERT_TRUE(s.ok) << s.error;
  int port = s.value.get<int>();
  auto id = receiver.send("beam_pull_payload", Json{{"ip", "10.44.0.1"}, {"port", port}});
  ASSERT_TRUE(sharer_sending(link, port));
  ASSERT_TRUE(sharer.call("beam_stop_share").ok);
  auto got = receiver.wait_answer(id, 40s);
  ASSERT_FALSE(got.ok) << "a payload of " << got.value.dump().size() << " bytes";
  std::string cut = "transfer from sender at 10.44.0.1:" + std::to_string(port) + " was cut short: ";
  EXPECT_EQ(got.error.rfind(cut, 0), 0u) << got.error;
  auto& events = sharer.events();
  ASSERT_TRUE(events.wait_for_count("beam://share-ended", 1, 30s));
  EXPECT_EQ(events.events("beam://share-ended")[0].payload, (Json{{"port", port}, {"delivered", false}}));
}
