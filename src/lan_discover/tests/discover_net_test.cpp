/*
 * Runs the lan_discover command through a command host inside a network namespace, against real or
 * scripted peers in a second namespace. link_pair joins the two with a veth pair, and the tests
 * wait until the peers listen before they make the call, since an answer can only come from a peer
 * that is already up. The cases cover full answers, silence and a flood. They are skipped where
 * namespaces cannot be made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Reads the whole file again every 50 ms until the text shows up or the limit passes. A file that
// does not exist yet reads as empty, so waiting may start before the writer does.
bool wait_for_text(const std::string& path, const std::string& text, milliseconds limit) {
  auto end = steady_clock::now() + limit;
  while (steady_clock::now() < end) {
    std::ifstream f(path);
    std::string all((std::istreambuf_iterator<char>(f)), {});
    if (all.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

Json row(const char* source, const std::string& name, Json address, Json details) {
  return Json{{"source", source}, {"name", name}, {"address", address}, {"details", details}};
}

bool has(const Json& rows, const Json& r) { return std::find(rows.begin(), rows.end(), r) != rows.end(); }

// A veth pair between a client namespace (10.55.0.1) and a peer (10.55.0.2).
void link_pair(const testkit::NetNs& client, const testkit::NetNs& peer) {
  // The remainder keeps the tag to five digits at most, so "lc" plus tag has at most 7 characters
  // and fits Linux's limit of 15 for interface names.
  std::string tag = std::to_string(::getpid() % 100000);
  std::string vc = "lc" + tag, vp = "lp" + tag;
  // Each end is created directly inside its namespace, so neither has to be moved there later.
  testkit::must("ip link add " + vc + " netns " + client.name() + " type veth peer name " + vp + " netns " +
                peer.name());
  client.must("ip link set lo up && ip addr add 10.55.0.1/24 dev " + vc + " && ip link set " + vc +
              " up && ip route add default dev " + vc);
  peer.must("ip link set lo up && ip addr add 10.55.0.2/24 dev " + vp + " && ip link set " + vp +
            " up && ip route add default dev " + vp);
}

}  // namespace

// A client namespace asks a peer namespace that runs avahi-daemon (with one
// published service) and a chatty SSDP responder.
TEST(LanDiscoverNet, AvahiAndSsdpAnswersAllArrive) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs client("vx-ldc"), peer("vx-ldp");
  link_pair(client, peer);
  // Must be built just as in link_pair, because avahi is restricted to this interface by name.
  std::string vp = "lp" + std::to_string(::getpid() % 100000);

  std::string dir = testkit::make_temp_dir("vx-avahi");
  fs::create_directories(dir + "/run/avahi-daemon");
  fs::create_directories(dir + "/services");
  write(dir + "/avahi.conf",
        "[server]\nhost-name=vxhost\ndomain-name=local\nuse-ipv4=yes\nuse-ipv6=no\n"
        "allow-interfaces=" +
            vp +
            "\nenable-dbus=no\n[publish]\npublish-workstation=no\n"
            "[reflector]\n[rlimits]\n");
  write(dir + "/services/web.service",
        "<?xml version=\"1.0\" standalone='no'?>\n<!DOCTYPE service-group SYSTEM \"avahi-service.dtd\">\n"
        "<service-group><name>vxprinter</name><service><type>_http._tcp</type><port>8631</port></service>"
        "</service-group>\n");
  // unshare -m gives the daemon its own mount namespace, so the bind mounts over /run and
  // /etc/avahi/services do not show on the machine. The exec replaces the shell with avahi-daemon,
  // so no shell is left between the test and the daemon.
  std::vector<std::string> argv = peer.exec_prefix();
  for (std::string a : std::initializer_list<std::string>{
           "unshare", "-m", "sh", "-c",
           "mount --bind " + dir + "/run /run && mount --bind " + dir +
               "/services /etc/avahi/services && exec avahi-daemon -f " + dir +
               "/avahi.conf --no-drop-root --no-chroot --no-rlimits --no-proc-title >" + dir +
               "/avahi.log 2>&1"})
    argv.push_back(a);
  auto avahi = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  ASSERT_TRUE(avahi);
  argv = peer.exec_prefix();
  // The 40 is the number of "uuid:dev-" answers that the burst check below expects.
  argv.insert(argv.end(),
              {"python3", testkit::source_path("src/lan_discover/tests/ssdp_responder.py"), "40"});
  SpawnOptions quiet{Stdio::Null, Stdio::Null, Stdio::Null, {}};
  auto ssdp = testkit::start(argv, quiet);
  ASSERT_TRUE(ssdp);
  // Avahi answers for its names only after it has registered them, so the call must not start
  // before the log says so.
  ASSERT_TRUE(wait_for_text(dir + "/avahi.log", "successfully established", 10s)) << dir;
  // Polls in the peer, up to 50 times with 0.1 s between, for a UDP socket on port 1900. The exit
  // code is 0 once it is found and 1 if it never appears.
  ASSERT_EQ(peer.run("for i in $(seq 50); do ss -lun | grep -q ':1900 ' && exit 0; sleep 0.1; done; exit 1")
                .exit_code(),
            0);

  testkit::CmdHost host(client.exec_prefix());
  auto t0 = steady_clock::now();
  auto a = host.call("lan_discover", Json{{"timeoutMs", 1500}});
  auto took = steady_clock::now() - t0;
  // Both peers are stopped, the log is read and the directory removed before the next ASSERT,
  // which would leave the test at once and skip any cleanup placed after it.
  avahi->kill_and_reap();
  ssdp->kill_and_reap();
  std::string log;
  {
    std::ifstream f(dir + "/avahi.log");
    log.assign(std::istreambuf_iterator<char>(f), {});
  }
  fs::remove_all(dir);
  ASSERT_TRUE(a.ok) << a.error;
  const Json& rows = a.value;
  // The whole window is listened to; that it ends is the call's own limit.
  EXPECT_GE(took, milliseconds(1450));

  EXPECT_TRUE(has(rows, row("SSDP", "VxBox/1.0 UPnP/1.0", "http://10.55.0.2:8200/desc.xml",
                            "ST upnp:rootdevice · USN uuid:box::upnp:rootdevice")))
      << rows.dump(1);
  // With only a USN header, the name falls back to the USN and the address to the sender.
  EXPECT_TRUE(has(rows, row("SSDP", "uuid:only", "10.55.0.2", "USN uuid:only")));
  int burst = 0;
  for (const auto& r : rows)
    if (r["name"].get<std::string>().rfind("uuid:dev-", 0) == 0) ++burst;
  EXPECT_EQ(burst, 40) << "answers of a busy LAN were lost";

  EXPECT_TRUE(has(rows, row("mDNS", "vxprinter._http._tcp.local", nullptr, "PTR · _http._tcp.local")))
      << rows.dump(1) << log;
  // The DNS-SD name _services._dns-sd._udp.local lists service types, so here the type itself is
  // the row's name.
  EXPECT_TRUE(has(rows, row("mDNS", "_http._tcp.local", nullptr, "PTR · _services._dns-sd._udp.local")));

  // SSDP rows first, then mDNS, each by name.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // The zero byte sorts before any other character, so the source decides first and the name
    // second. "SSDP" comes before "mDNS" because ASCII puts capitals before small letters.
    auto k0 = rows[i - 1]["source"].get<std::string>() + '\0' + rows[i - 1]["name"].get<std::string>();
    auto k1 = rows[i]["source"].get<std::string>() + '\0' + rows[i]["name"].get<std::string>();
    EXPECT_LE(k0, k1);
  }
}

TEST(LanDiscoverNet, SilentNetworkGivesEmptyListAfterClampedTimeout) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs ns("vx-ldq");
  // Only loopback exists here; the default route gives the queries somewhere to go though no peer
  // is there to answer.
  ns.must("ip link set lo up && ip route add default dev lo");
  testkit::CmdHost host(ns.exec_prefix());
  auto t0 = steady_clock::now();
  auto a = host.call("lan_discover", Json{{"timeoutMs", 100}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, Json::array());
  // Only 100 ms were asked for, yet at least 490 ms must pass: a time-out this short is raised to
  // a minimum.
  EXPECT_GE(steady_clock::now() - t0, milliseconds(490));
}

// A peer that floods both protocols with distinct rows for the whole window:
// the list stops growing at its bound (a share per protocol), says how much
// it left out, and the call still ends.
TEST(LanDiscoverNet, FloodIsBounded) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::NetNs client("vx-ldfc"), peer("vx-ldfp");
  link_pair(client, peer);
  std::vector<std::string> argv = peer.exec_prefix();
  argv.insert(argv.end(),
              {"/usr/bin/python3", testkit::source_path("src/lan_discover/tests/flood_responder.py"), "20"});
  auto flood = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Inherit, {}});
  ASSERT_TRUE(flood);
  // Up to 200 polls with 0.1 s between, so the flood is given about 20 s to open its socket.
  ASSERT_EQ(peer.run("for i in $(seq 200); do ss -lun | grep -q ':1900 ' && exit 0; sleep 0.1; done; exit 1")
                .exit_code(),
            0);

  testkit::CmdHost host(client.exec_prefix());
  auto a = host.call("lan_discover", Json{{"timeoutMs", 3000}}, 60s);
  flood->kill_and_reap();
  ASSERT_TRUE(a.ok) << a.error;
  const Json& rows = a.value;
  ASSERT_FALSE(rows.empty());
  // Two shares of LanRowSet::kMaxRowsPerSource, 2 * 2048 = 4096.
  EXPECT_LE(rows.size(), 4096u);
  std::size_t mdns = 0, ssdp = 0;
  // The conditional yields one of the two counters itself, so the increment lands on the matching
  // one.
  for (const auto& r : rows) (r["source"] == "mDNS" ? mdns : ssdp)++;
  // The mDNS flood must fill its share exactly. That needs rows that average no more than 1024
  // bytes, as 2 MiB / 2048 = 1024; larger ones would reach the byte limit first. For SSDP only the
  // bound is checked.
  EXPECT_EQ(mdns, 2048u);
  EXPECT_GT(ssdp, 0u);
  EXPECT_LE(ssdp, 2048u);
  // Only the last row carries the count of rows left out.
  ASSERT_TRUE(rows.back().contains("ignored")) << rows.back();
  EXPECT_GT(rows.back()["ignored"].get<std::uint64_t>(), 0u);
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_FALSE(rows[i].contains("ignored")) << i;
}
