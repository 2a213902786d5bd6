// The health check inside namespaces standing in for the internet: anchors,
// a DNS server, an HTTPS host with a test CA, and a 1400-byte link.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "health/tcp_connect.hpp"
#include "health/web_probe.hpp"
#include "testkit/first_address_dropped.hpp"
#include "testkit/silent_resolver.hpp"
#include "testkit/testkit_host.hpp"
#include "util/test_settings.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Takes newlines and spaces off the end only; an empty or all-blank string comes back empty.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The keys of the report in the order they must appear. The order is not alphabetical, so the
// check holds only while Json keeps keys as they were inserted.
const char* const kKeys[] = {"online",        "latencyMs",  "publicAnchor",  "publicAnchorFamily",
                             "dnsOk",         "dnsMs",      "interface",     "localIp",
                             "mac",           "gateway",    "gatewayMac",    "gatewayLatencyMs",
                             "wifiSsid",      "wifiRssi",   "wifiNoise",     "wifiChannel",
                             "wifiPhy",       "wifiRate",   "wifiSignalPct", "wifiRssiEstimated",
                             "linkSpeed",     "linkDuplex", "linkStatus",    "inputErrors",
                             "outputErrors",  "collisions", "pmtu",          "httpDnsMs",
                             "httpConnectMs", "httpTlsMs",  "httpTtfbMs"};

// Comparing whole vectors catches a missing, extra or moved key at once, and a failure prints both
// lists.
void expect_key_order(const Json& r) {
  std::vector<std::string> got, want(std::begin(kKeys), std::end(kKeys));
  for (auto it = r.begin(); it != r.end(); ++it) got.push_back(it.key());
  EXPECT_EQ(got, want);
}

// Client namespace "c" behind a 1400-byte veth to namespace "i", which owns
// the anchor, web and DNS addresses.
class HealthNet : public ::testing::Test {
 protected:
  // Runs once for the suite and builds the network that its tests share. Without namespaces it
  // returns early and leaves the static pointers null, which is why SetUp has to skip before a
  // test body uses them.
  static void SetUpTestSuite() {
    if (!testkit::can_use_netns()) return;
    dir = new std::string(testkit::make_temp_dir("vx-health"));
    c = new testkit::NetNs("vx-hc");
    i = new testkit::NetNs("vx-hi");
    // Both namespaces must exist by now, since the veth's far end is created straight inside the
    // second one. The default route sends traffic for the 10.77.1.x and 10.77.2.x addresses to the
    // peer.
    c->must("ip link add c0 mtu 1400 type veth peer name i0 mtu 1400 netns " + i->name() +
            " && ip addr add 10.77.0.2/24 dev c0 && ip link set c0 up && ip route add default via 10.77.0.1");
    // The anchors and the web host are /32 addresses on the peer's own loopback, so packets for
    // them are delivered locally there and need no forwarding.
    i->must(
        "ip addr add 10.77.0.1/24 dev i0 && ip link set i0 up && for a in 10.77.1.1 10.77.1.2 10.77.1.3 "
        "10.77.2.1; "
        "do ip addr add $a/32 dev lo; done");
    // Test CA and a server certificate for probe.test.
    std::string d = *dir;
    // The server certificate is signed by the test CA and carries probe.test as its only
    // subjectAltName. A client that trusts ca.pem therefore accepts probe.test and rejects any
    // other name for the same address.
    testkit::must(
        "cd " + d +
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj "
        "/CN=vx-test-ca"
        " 2>/dev/null && openssl req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr -subj "
        "/CN=probe.test"
        " 2>/dev/null && printf 'subjectAltName=DNS:probe.test\\n' > ext && openssl x509 -req -in srv.csr"
        " -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 -extfile ext 2>/dev/null");
    // The web host keeps each request's head and answers a short page.
    testkit::write_script(d + "/answer.sh", "#!/bin/sh\nsed -u '/^\\r$/q' >> " + d +
                                                "/requests\nprintf 'HTTP/1.1 200 OK\\r\\nContent-Length: "
                                                "2\\r\\nConnection: close\\r\\n\\r\\nok'\n");
    // The anchors and the gateway's port 80 only accept connections and discard what arrives; the
    // web host speaks TLS and runs answer.sh for each connection. The closing loop polls up to 100
    // times, 0.05 s apart, so about 5 s, until the web host and the DNS server are listening, and
    // exits with 1 if they never are.
    i->must(
        "for a in 10.77.1.1 10.77.1.2 10.77.1.3; do nohup socat -u TCP-LISTEN:443,bind=$a,fork,reuseaddr "
        "OPEN:/dev/null >/dev/null 2>&1 & done; nohup socat -u TCP-LISTEN:80,bind=10.77.0.1,fork,reuseaddr "
        "OPEN:/dev/null >/dev/null 2>&1 &"
        " nohup socat OPENSSL-LISTEN:443,bind=10.77.2.1,fork,reuseaddr,verify=0,cert=" +
        d + "/srv.pem,key=" + d + "/srv.key SYSTEM:" + d +
        "/answer.sh >/dev/null 2>&1 &"
        " nohup dnsmasq -k -C /dev/null --no-resolv --no-hosts --bind-interfaces --listen-address=10.77.0.1"
        " --address=/probe.test/10.77.2.1 --address=/alias.test/10.77.2.1 --pid-file= --user=root"
        " >/dev/null 2>&1 &"
        " for n in $(seq 100); do ss -ltn | grep -q 10.77.2.1:443 && ss -lun | grep -q 10.77.0.1:53 && exit "
        "0;"
        " sleep 0.05; done; exit 1");
    // `ip netns exec` mounts files from /etc/netns/<name> over those in /etc, so this resolv.conf
    // applies inside the client namespace and leaves the machine's own alone. One attempt of one
    // second keeps a failed lookup short.
    etc = new std::string("/etc/netns/" + c->name());
    fs::create_directories(*etc);
    std::ofstream(*etc + "/resolv.conf") << "nameserver 10.77.0.1\noptions timeout:1 attempts:1\n";
  }
  // Also runs when the setup returned early: deleting null does nothing, and the two paths are
  // checked before use. The directory under /etc/netns has to be removed by hand, as it does not
  // go away with the namespace.
  static void TearDownTestSuite() {
    delete c;
    delete i;
    if (etc) fs::remove_all(*etc);
    if (dir) fs::remove_all(*dir);
    delete etc;
    delete dir;
    c = i = nullptr;
    etc = dir = nullptr;
  }
  // The second condition is needed because the anchors, the probe host and the CA file are
  // replaced through environment variables, which only a test build takes into account.
  void SetUp() override {
    if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
    if (!vx::test_settings_enabled()) GTEST_SKIP() << "needs a build with VX_TEST_SETTINGS=ON";
  }
  // Reads *dir, so it may be called only after the suite's setup has succeeded. The fd77::
  // addresses fill places four to six, the IPv6 ones, and belong to neither namespace, so only the
  // IPv4 anchors can answer.
  static std::vector<std::string> env(const std::string& probe_host = "probe.test") {
    return {"VX_HEALTH_ANCHORS=10.77.1.1,10.77.1.2,10.77.1.3,fd77::1,fd77::2,fd77::3",
            "VX_HEALTH_PROBE_HOST=" + probe_host, "VX_HEALTH_CA_FILE=" + *dir + "/ca.pem",
            "XDG_DATA_HOME=" + *dir};
  }
  // The addresses are read from the system because the veth pair is created without fixed ones;
  // cat's closing newline has to go before the comparison.
  static std::string link_mac(testkit::NetNs& ns, const std::string& dev) {
    return trimmed(ns.run("cat /sys/class/net/" + dev + "/address").out);
  }
  static inline testkit::NetNs *c = nullptr, *i = nullptr;
  static inline std::string *dir = nullptr, *etc = nullptr;
};

}  // namespace

// The case where everything works: each part of the report that this network can provide must be
// filled in, and the Wi-Fi part must be empty.
TEST_F(HealthNet, FullReport) {
  testkit::CmdHost host(c->exec_prefix(), env());
  auto a = host.call("health_check", Json::object(), 30s);
  ASSERT_TRUE(a.ok) << a.error;
  const Json& r = a.value;
  expect_key_order(r);
  EXPECT_EQ(r["online"], true);
  // All three IPv4 anchors accept connections here, and the first in the list is the one to be
  // reported.
  EXPECT_EQ(r["publicAnchor"], "10.77.1.1");
  EXPECT_EQ(r["publicAnchorFamily"], "ipv4");
  EXPECT_TRUE(r["latencyMs"].is_number());
  EXPECT_EQ(r["dnsOk"], true);
  EXPECT_TRUE(r["dnsMs"].is_number());
  EXPECT_EQ(r["interface"], "c0");
  EXPECT_EQ(r["localIp"], "10.77.0.2");
  EXPECT_EQ(r["mac"], link_mac(*c, "c0"));
  EXPECT_EQ(r["gateway"], "10.77.0.1");
  // The gateway address sits on i0, so its neighbour entry must show that interface's address.
  EXPECT_EQ(r["gatewayMac"], link_mac(*i, "i0"));
  EXPECT_TRUE(r["gatewayLatencyMs"].is_number());  // port 80 answers, 443 refuses
  // A veth is not a wireless link, so these are null, while wifiRssiEstimated below stays a plain
  // false.
  for (auto k : {"wifiSsid", "wifiRssi", "wifiNoise", "wifiChannel", "wifiPhy", "wifiRate", "wifiSignalPct"})
    EXPECT_TRUE(r[k].is_null()) << k;
  EXPECT_EQ(r["wifiRssiEstimated"], false);
  EXPECT_EQ(r["linkDuplex"], "full-duplex");
  EXPECT_EQ(r["linkStatus"], "active");
  EXPECT_EQ(r["inputErrors"], 0);
  // The link's MTU: an echo payload of 1372 bytes plus 28 bytes of IPv4 and ICMP headers makes
  // 1400.
  EXPECT_EQ(r["pmtu"], 1400);
  for (auto k : {"httpDnsMs", "httpConnectMs", "httpTlsMs", "httpTtfbMs"}) EXPECT_TRUE(r[k].is_number()) << k;
  // The web probe asks "GET /" under the product's name.
  auto requests = testkit::read_file(*dir + "/requests");
  // answer.sh appends every request head to one file for the whole suite, so this looks at the
  // first request that got through TLS.
  EXPECT_TRUE(requests.starts_with("GET / HTTP/1.1\r\n")) << requests;
  EXPECT_NE(requests.find("\r\nUser-Agent: Vextorin\r\n"), std::string::npos) << requests;
}

// One slow run serves three checks: the fallback to the second anchor, the refusal of a concurrent
// run, and a web probe that connects but fails the certificate check.
TEST_F(HealthNet, DroppedFirstAnchorConcurrentRunAndWrongCertificateName) {
  // Dropping leaves the connect unanswered, where a refusal would end it at once; that keeps the
  // first run busy long enough to collide with. The rule's counter shows when the first packet has
  // arrived.
  i->must(
      "nft add table inet vxh && nft add chain inet vxh in '{ type filter hook input priority 0; }'"
      " && nft add rule inet vxh in ip daddr 10.77.1.1 tcp dport 443 counter drop");
  // alias.test resolves to the web host, whose certificate names probe.test only.
  testkit::CmdHost host(c->exec_prefix(), env("alias.test"));
  // Sent without waiting for the answer, which is collected by wait_answer further down; a
  // blocking call here would leave nothing to overlap with.
  auto first = host.send("health_check");
  // The first run is under way once its connection to the anchor is dropped.
  ASSERT_TRUE(testkit::eventually(
      [&] { return i->run("nft list chain inet vxh in | grep -q 'counter packets [1-9]'").exit_code() == 0; },
      20s));
  auto second = host.call("health_check");
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.error, "A health check is already running.");
  auto a = host.wait_answer(first, 30s);
  // Removed before the assertion below, which can leave the test early and would otherwise pass
  // the rule on to later tests in the shared namespace.
  i->must("nft delete table inet vxh");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["publicAnchor"], "10.77.1.2");
  EXPECT_EQ(a.value["pmtu"], 1400);
  // The alias leads to a listening host, so the connect is timed. The handshake then fails on the
  // name, and neither it nor the first byte gets a time.
  EXPECT_TRUE(a.value["httpConnectMs"].is_number());
  EXPECT_TRUE(a.value["httpTlsMs"].is_null());
  EXPECT_TRUE(a.value["httpTtfbMs"].is_null());
  // The flag was cleared: the next run goes ahead.
  EXPECT_TRUE(host.call("health_check").ok);
}

// A fresh namespace has no link to the outside and no route. Being offline is still a successful
// answer with the full set of keys, not an error.
TEST_F(HealthNet, NoDefaultRouteGivesTheOfflineShape) {
  testkit::NetNs lone("vx-hl");
  testkit::CmdHost host(lone.exec_prefix(), env());
  auto a = host.call("health_check", Json::object(), 30s);
  ASSERT_TRUE(a.ok) << a.error;
  expect_key_order(a.value);
  for (auto it = a.value.begin(); it != a.value.end(); ++it) {
    // Three of the 31 keys are booleans and turn false; the other 28 must be null, so a reader can
    // rely on every key being present.
    if (it.key() == "online" || it.key() == "dnsOk" || it.key() == "wifiRssiEstimated")
      EXPECT_EQ(it.value(), false) << it.key();
    else
      EXPECT_TRUE(it.value().is_null()) << it.key();
  }
}

// A name server that never answers: the probes that look the probe host up
// give up at their limits (3 s for the DNS probe, 5 s for the web probe's
// own lookup), so the check still ends in a few seconds.
TEST(HealthSilentResolver, EndsWithinTheLookupLimits) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  if (!vx::test_settings_enabled()) GTEST_SKIP() << "needs a build with VX_TEST_SETTINGS=ON";
  testkit::SilentResolverNs ns("vx-health-dns");
  ASSERT_TRUE(ns.ready());
  auto dir = testkit::make_temp_dir("vx-health-dns");
  // The anchor is a literal address and needs no lookup, so the silent name server affects only
  // the probes that use the host name. No CA file is given, as no handshake is ever reached.
  testkit::CmdHost host(ns.exec_prefix(), {"VX_HEALTH_ANCHORS=127.0.0.1",
                                           "VX_HEALTH_PROBE_HOST=probe.vx-test", "XDG_DATA_HOME=" + dir});
  auto t0 = std::chrono::steady_clock::now();
  // The call may take 60 s, well above the 20 s checked next, so a run that is merely too slow
  // still returns and fails on the time.
  auto a = host.call("health_check", Json::object(), 60s);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 20s);  // short of the resolver's own 30 s
  // Cleaned up before the assertion, which would return and leave the directory behind.
  fs::remove_all(dir);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["dnsOk"], false);
  // Without an address none of the later phases starts, so each of their times stays null along
  // with the lookup's.
  for (auto k : {"dnsMs", "httpDnsMs", "httpConnectMs", "httpTlsMs", "httpTtfbMs"})
    EXPECT_TRUE(a.value[k].is_null()) << k;
}

// Run inside a namespace where the name's first address never answers (below).
TEST(HealthDroppedFirstAddress, DISABLED_TcpConnectTriesTheNextAddress) {
  // The port is left at zero, so the kernel picks a free one on loopback, and getsockname reads it
  // back for the connect below.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
  // Nothing calls accept: the kernel completes handshakes for the backlog by itself, which is
  // enough for a probe that only times the connect.
  ASSERT_EQ(::listen(fd, 8), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  auto t0 = std::chrono::steady_clock::now();
  // A limit long enough that waiting on the first address would show.
  auto ms = vx::health::tcp_connect_ms(vx::testkit::DroppedFirstAddressNs::kName, ntohs(a.sin_port),
                                       std::chrono::seconds(20));
  EXPECT_TRUE(ms);
  // Half the limit given to the probe, so using up the whole limit on the dead address fails here
  // even if a connect followed.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  ::close(fd);
}

// The part that needs the special name runs in a second process inside the namespace. Its
// DISABLED_ prefix keeps it out of ordinary runs, and the string below must follow any renaming of
// that test.
TEST(HealthDroppedFirstAddress, TcpConnectTriesTheNextAddress) {
  if (!vx::testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  vx::testkit::DroppedFirstAddressNs ns("vx-health-dual");
  ASSERT_TRUE(ns.ready());
  EXPECT_TRUE(ns.run_test_inside("HealthDroppedFirstAddress.DISABLED_TcpConnectTriesTheNextAddress"));
}

// Run inside a namespace where the probe host's first address drops every
// packet (below); its CA file is named in the environment.
TEST(HealthWebProbeDroppedFirstAddress, DISABLED_AnswersAfterOneStaggerStep) {
  // Set by the test below; running this one by hand without the variable stops at the assertion.
  const char* ca = std::getenv("VX_TEST_HTTPS_CA");
  ASSERT_TRUE(ca);
  // Serves both as the moment the probe's limits count from and as the start of the measurement
  // here.
  auto t0 = std::chrono::steady_clock::now();
  auto timings = vx::health::web_timing_probe("probe.test", ca, t0);
  // Before the limit that waiting on the first address would use up.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, vx::health::kWebLookupLimit);
  // All four times together show that the second address was used, the certificate was accepted
  // and an answer began to arrive.
  EXPECT_TRUE(timings.dns_ms && timings.connect_ms && timings.tls_ms && timings.ttfb_ms);
}

TEST(HealthWebProbeDroppedFirstAddress, AnswersAfterOneStaggerStep) {
  if (!vx::testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  // The name has to match the certificate made below and the host asked for in the inner test, or
  // the handshake fails.
  vx::testkit::FirstAddressDroppedNs ns("vx-health-web", "probe.test");
  ASSERT_TRUE(ns.ready());
  std::string d = testkit::make_temp_dir("vx-health-web");
  testkit::must("cd " + d +
                " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key"
                " -out ca.pem -days 2 -subj /CN=vx-test-ca 2>/dev/null"
                " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout srv.key"
                " -out srv.csr -subj /CN=probe.test 2>/dev/null"
                " && printf 'subjectAltName=DNS:probe.test\\n' > ext && openssl x509 -req -in srv.csr"
                " -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 -extfile ext 2>/dev/null");
  testkit::write_script(d + "/answer.sh",
                        "#!/bin/sh\nsed -u '/^\\r$/q' >/dev/null\nprintf 'HTTP/1.1 200 OK\\r\\n"
                        "Content-Length: 2\\r\\nConnection: close\\r\\n\\r\\nok'\n");
  // Only loopback listens, so an answer can come from nowhere else. As in the suite above, the
  // loop waits up to about 5 s for the port, so the probe does not meet a refused connect.
  ns.ns().must(
      "nohup socat OPENSSL-LISTEN:443,bind=127.0.0.1,fork,reuseaddr,verify=0,cert=" + d +
      "/srv.pem,key=" + d + "/srv.key SYSTEM:" + d +
      "/answer.sh >/dev/null 2>&1 & for n in $(seq 100); do ss -ltn | grep -q 127.0.0.1:443 && exit 0;"
      " sleep 0.05; done; exit 1");
  ::setenv("VX_TEST_HTTPS_CA", (d + "/ca.pem").c_str(), 1);
  // The inner test is this same binary started inside the namespace, with the CA path handed over
  // in the environment.
  auto argv = ns.exec_prefix();
  // The link is resolved here, in this process; passed on as it is, /proc/self/exe would name
  // whichever program opens it. The filter picks one test, and the last flag is needed because
  // that test is disabled.
  argv.insert(argv.end(),
              {fs::read_symlink("/proc/self/exe").string(),
               "--gtest_filter=HealthWebProbeDroppedFirstAddress.DISABLED_AnswersAfterOneStaggerStep",
               "--gtest_also_run_disabled_tests"});
  auto r = run_capture(argv, 60s);
  ::unsetenv("VX_TEST_HTTPS_CA");
  // Only now, since the inner run reads ca.pem and the server starts answer.sh from this directory
  // for each connection.
  fs::remove_all(d);
  // The exit code alone is not enough: a run in which the test was skipped also ends with success,
  // so the summary must report one passed test.
  EXPECT_TRUE(r.success() && r.out.find("[  PASSED  ] 1 test") != std::string::npos) << r.out << r.err;
}
