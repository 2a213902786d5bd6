// STUN probes from a client behind an nftables masquerade, against coturn
// and against a responder that answers late, twice or without an address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "stun/stun_wire.hpp"
#include "testkit/silent_resolver.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

// Answers Binding Requests on 10.78.1.4:3479 inside `ns`, by request number:
// 1 late (after 600 ms), 2 after a reply to another transaction, 3 without
// an address attribute, later ones at once. With `refuse`, every request
// gets an error response (400 Bad Request) instead.
class OddResponder {
 public:
  // Returns only once the thread has bound its socket or failed to, so that a test's first request
  // is not sent too early.
  explicit OddResponder(const std::string& ns, bool refuse = false) : refuse_(refuse) {
    thread_ = std::thread([this, ns] { run(ns); });
    while (!ready_) std::this_thread::sleep_for(5ms);
  }
  // The loop polls for at most 10 ms at a time, so it sees the flag soon and the join is short.
  ~OddResponder() {
    stop_ = true;
    thread_.join();
  }

 private:
  // Builds a success response that echoes the cookie and transaction id from bytes 4 to 19 of the
  // request, so `req` must hold at least 20 bytes.
  static std::string reply(const char* req, const sockaddr_in& from, bool with_address) {
    std::string r(20, '\0');
    r[0] = 0x01, r[1] = 0x01;
    std::memcpy(&r[4], req + 4, 16);
    if (with_address) {
      // Masked in host order and written out high byte first below, which gives the
      // XOR-MAPPED-ADDRESS form that the probe unmasks.
      std::uint16_t port = ntohs(from.sin_port) ^ 0x2112;
      std::uint32_t ip = ntohl(from.sin_addr.s_addr) ^ stun::kMagicCookie;
      // Type 0x0020, length 8, a reserved byte, family 1 for IPv4, then port and address: 12 bytes
      // in all.
      char a[12] = {0,
                    0x20,
                    0,
                    8,
                    0,
                    1,
                    char(port >> 8),
                    char(port),
                    char(ip >> 24),
                    char(ip >> 16),
                    char(ip >> 8),
                    char(ip)};
      r.append(a, sizeof a);
    }
    // The body is 0 or 12 bytes, so the low length byte is enough and r[2] stays zero.
    r[3] = static_cast<char>(r.size() - 20);
    return r;
  }
  // setns moves only the calling thread, so this has to run on the responder's own thread; the
  // test thread stays where it was.
  void run(const std::string& ns) {
    int nsfd = ::open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (nsfd < 0 || ::setns(nsfd, CLONE_NEWNET) != 0) {
      // Set on failure as well, or the constructor would wait forever.
      ready_ = true;
      return;
    }
    ::close(nsfd);
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_port = htons(3479);
    inet_pton(AF_INET, "10.78.1.4", &me.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me);
    // Set after the bind: from here on a request is queued even before the loop first polls.
    ready_ = true;
    int n = 0;
    std::string late;
    sockaddr_in late_to{};
    auto late_at = std::chrono::steady_clock::now();
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      // The held reply is sent from the loop rather than after a sleep, so other requests are
      // answered in the meantime.
      if (!late.empty() && std::chrono::steady_clock::now() >= late_at) {
        ::sendto(fd, late.data(), late.size(), 0, reinterpret_cast<sockaddr*>(&late_to), sizeof late_to);
        late.clear();
      }
      if (::poll(&p, 1, 10) <= 0) continue;
      char buf[512];
      sockaddr_in from{};
      socklen_t flen = sizeof from;
      // Also covers a failed receive (-1). reply() and the error branch copy up to byte 19, so
      // anything shorter is dropped.
      if (::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen) < 20) continue;
      auto to = reinterpret_cast<sockaddr*>(&from);
      ++n;
      if (refuse_) {
        std::string e(20, '\0');
        e[0] = 0x01, e[1] = 0x11;
        std::memcpy(&e[4], buf + 4, 16);
        // One ERROR-CODE attribute: type 0x0009, length 15 (4 bytes with class 4 and number 0,
        // then 11 of text) and one byte of padding, 20 in all. The size is passed because the text
        // contains zero bytes. The literal is split so that the "Ba" of "Bad" is not read as part
        // of the hex escape before it.
        e += std::string(
            "\x00\x09\x00\x0f\x00\x00\x04\x00"
            "Bad Request\x00",
            20);  // padded
        e[3] = static_cast<char>(e.size() - 20);
        ::sendto(fd, e.data(), e.size(), 0, to, flen);
        continue;
      }
      if (n == 1) {
        late = reply(buf, from, true);
        late_to = from;
        // Well past the probe's 400 ms wait, so the first attempt is already lost when this reply
        // goes out.
        late_at = std::chrono::steady_clock::now() + 600ms;
        continue;
      }
      if (n == 2) {
        char other[20];
        std::memcpy(other, buf, 20);
        // XOR with a non-zero value always changes the byte, so this id cannot equal the
        // request's. The true reply follows at once, and the attempt must still succeed.
        other[19] ^= 0x5a;
        auto junk = reply(other, from, true);
        ::sendto(fd, junk.data(), junk.size(), 0, to, flen);
      }
      // Request 3 gets a bare success header. The probe counts that as a failed attempt, because
      // there is no address to read.
      auto r = reply(buf, from, n != 3);
      ::sendto(fd, r.data(), r.size(), 0, to, flen);
    }
    ::close(fd);
  }
  bool refuse_;
  std::thread thread_;
  std::atomic<bool> ready_{false}, stop_{false};
};

// client (10.78.0.2) -> router, masquerading out of r1 -> servers 10.78.1.2-4.
class StunNet : public ::testing::Test {
 protected:
  // Built once for the suite. The order matters: the client's command creates r0 inside the
  // router's namespace, and the router's creates s1 inside the servers', so each end exists before
  // its owner configures it.
  static void SetUpTestSuite() {
    if (!testkit::can_use_netns()) return;
    c = new testkit::NetNs("vx-sc");
    r = new testkit::NetNs("vx-sr");
    s = new testkit::NetNs("vx-ss");
    c->must("ip link add c0 type veth peer name r0 netns " + r->name() +
            " && ip addr add 10.78.0.2/24 dev c0 && ip link set c0 up && ip route add default via 10.78.0.1");
    r->must("ip link add r1 type veth peer name s1 netns " + s->name() +
            " && ip addr add 10.78.0.1/24 dev r0 && ip addr add 10.78.1.1/24 dev r1 && ip link set r0 up"
            " && ip link set r1 up && sysctl -qw net.ipv4.ip_forward=1"
            " && nft add table ip vxnat && nft add chain ip vxnat post '{ type nat hook postrouting priority "
            "100; }'"
            " && nft add rule ip vxnat post oifname r1 masquerade");
    // turnserver runs in the background, so the loop waits until ss lists two sockets on port
    // 3478. It checks up to 100 times at 0.05 s intervals, about 5 s, and then exits with 1.
    s->must(
        "for a in 2 3 4; do ip addr add 10.78.1.$a/24 dev s1; done; ip link set s1 up"
        " && nohup turnserver -n --stun-only --no-cli --no-tls --no-dtls --no-stdout-log -l /dev/null"
        " -L 10.78.1.2 -L 10.78.1.3 -p 3478 >/dev/null 2>&1 &"
        " for n in $(seq 100); do [ $(ss -lun | grep -c ':3478 ') -ge 2 ] && exit 0; sleep 0.05; done; exit "
        "1");
  }
  // The pointers are still null when the namespaces could not be used, and deleting null does
  // nothing.
  static void TearDownTestSuite() {
    delete c;
    delete r;
    delete s;
    c = r = s = nullptr;
  }
  // Skipping here keeps the test bodies from running with null namespace pointers.
  void SetUp() override {
    if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  }
  static inline testkit::NetNs *c = nullptr, *r = nullptr, *s = nullptr;
};

}  // namespace

// Both servers are asked from one socket, and plain masquerading shows them the same source port,
// so the two mapped addresses are equal.
TEST_F(StunNet, CoturnBehindMasqueradeIsCone) {
  testkit::CmdHost host(c->exec_prefix());
  auto a = host.call("vc_stun_probe", Json{{"servers", {"10.78.1.2:3478", "10.78.1.3:3478"}}, {"count", 3}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["nat"], "cone");
  for (const auto& row : a.value["servers"]) {
    EXPECT_EQ(row["reachable"], true);
    EXPECT_EQ(row["lossPct"], 0.0);
    // Only the address is compared, as the port is not fixed by the test.
    EXPECT_EQ(row["mappedAddr"].get<std::string>().rfind("10.78.1.1:", 0), 0u) << row["mappedAddr"];
  }
  EXPECT_EQ(a.value["servers"][0]["label"], "10.78.1.2");
  EXPECT_EQ(a.value["servers"][1]["host"], "10.78.1.3:3478");

  // A count of 0 still sends one request: one sample, no jitter.
  a = host.call("vc_stun_probe", Json{{"servers", {"10.78.1.2:3478"}}, {"count", 0}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["servers"][0]["lossPct"], 0.0);
  EXPECT_TRUE(a.value["servers"][0]["jitterMs"].is_null());
  // With a single sample the average and the best are the same number.
  EXPECT_EQ(a.value["servers"][0]["rttAvgMs"], a.value["servers"][0]["rttBestMs"]);
  // One server gives one mapped address, and nat_verdict needs two to compare.
  EXPECT_EQ(a.value["nat"], "unknown");
}

TEST_F(StunNet, LateDuplicateAndAddresslessRepliesCostOnlyTheirOwnAttempt) {
  OddResponder odd(s->name());
  testkit::CmdHost host(c->exec_prefix());
  auto a = host.call("vc_stun_probe", Json{{"servers", {"10.78.1.4:3479", "10.78.1.2:3478"}}, {"count", 5}});
  ASSERT_TRUE(a.ok) << a.error;
  const auto& odd_row = a.value["servers"][0];
  EXPECT_EQ(odd_row["reachable"], true);
  EXPECT_EQ(odd_row["lossPct"], 40.0);  // attempts 1 (late) and 3 (no address)
  // Attempts 2, 4 and 5 leave three samples, enough for a jitter.
  EXPECT_TRUE(odd_row["jitterMs"].is_number());
  // Replies are matched by transaction id, so the odd server's losses do not touch its neighbour
  // on the same socket.
  EXPECT_EQ(a.value["servers"][1]["lossPct"], 0.0);
  EXPECT_EQ(a.value["nat"], "cone");
}

TEST_F(StunNet, SilentAndUnresolvableServersAreBlocked) {
  testkit::CmdHost host(c->exec_prefix());
  // "nocolon" is not host:port and is never asked; nothing answers on port 9, so its two attempts
  // run out. Both end as plain unreachable rows rather than failing the call.
  auto a = host.call("vc_stun_probe", Json{{"servers", {"nocolon", "10.78.1.2:9"}}, {"count", 2}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["nat"], "blocked");
  EXPECT_EQ(a.value["servers"][0]["label"], "nocolon");
  for (const auto& row : a.value["servers"]) {
    EXPECT_EQ(row["reachable"], false);
    EXPECT_EQ(row["lossPct"], 100.0);
  }
  // An empty list, in contrast, is refused before any probing.
  auto empty = host.call("vc_stun_probe", Json{{"servers", Json::array()}, {"count", 2}});
  EXPECT_EQ(empty.error, "No STUN servers provided");
}

// A server that answers with an error is not a silent one: UDP got out.
TEST_F(StunNet, ErrorAnswerIsToldFromSilence) {
  OddResponder refusing(s->name(), true);
  testkit::CmdHost host(c->exec_prefix());
  auto a = host.call("vc_stun_probe", Json{{"servers", {"10.78.1.4:3479", "10.78.1.2:9"}}, {"count", 2}});
  ASSERT_TRUE(a.ok) << a.error;
  const auto& refused = a.value["servers"][0];
  // An error response adds no sample, and reachability and loss depend on samples alone.
  EXPECT_EQ(refused["reachable"], false);
  EXPECT_EQ(refused["lossPct"], 100.0);
  EXPECT_EQ(refused["error"], "400 Bad Request");
  EXPECT_FALSE(a.value["servers"][1].contains("error"));  // silent
  // The error counts as an answer, so the verdict is not "blocked"; with no mapped address it
  // cannot go further than "unknown".
  EXPECT_EQ(a.value["nat"], "unknown");
}

// With fully-random each server's flow gets its own random source port, so the two servers report
// different mapped ports for the same client socket.
TEST_F(StunNet, RandomisingNatReadsSymmetric) {
  r->must("nft flush chain ip vxnat post && nft add rule ip vxnat post oifname r1 masquerade fully-random");
  testkit::CmdHost host(c->exec_prefix());
  auto a = host.call("vc_stun_probe", Json{{"servers", {"10.78.1.2:3478", "10.78.1.3:3478"}}, {"count", 2}});
  // Restored before the assertions, because a failing ASSERT_TRUE returns at once and the other
  // tests share this router.
  r->must("nft flush chain ip vxnat post && nft add rule ip vxnat post oifname r1 masquerade");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["nat"], "symmetric") << a.value;
}

// A name server that never answers: the servers' names are looked up
// together within 3 s, and a server whose name did not come back is
// unreachable while the others are probed as usual.
TEST(StunSilentResolver, NamesGiveUpTogether) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  testkit::SilentResolverNs ns("vx-stun-dns");
  ASSERT_TRUE(ns.ready());
  testkit::CmdHost host(ns.exec_prefix());
  auto t0 = std::chrono::steady_clock::now();
  // The third server is a numeric address and needs no name server. It shows that the probe goes
  // on after the two names have timed out.
  auto a = host.call(
      "vc_stun_probe",
      Json{{"servers", {"silent.vx-test:3478", "quiet.vx-test:3478", "127.0.0.1:9"}}, {"count", 2}}, 60s);
  // The shared 3 s limit and two rounds of 400 ms come to about 3.8 s; the rest is slack for a
  // slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 8s);
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.value["servers"].size(), 3u);
  for (const auto& row : a.value["servers"]) EXPECT_EQ(row["reachable"], false) << row.dump();
  EXPECT_EQ(a.value["servers"][0]["lookupError"], "Could not resolve silent.vx-test within 3 s");
  EXPECT_EQ(a.value["servers"][1]["lookupError"], "Could not resolve quiet.vx-test within 3 s");
  // This server was asked and stayed silent, so its row carries no lookup error.
  EXPECT_FALSE(a.value["servers"][2].contains("lookupError"));
  EXPECT_EQ(a.value["nat"], "blocked");
}
