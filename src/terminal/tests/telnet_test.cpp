// Telnet panes against a small loopback server, and the connect deadline
// against one that never takes the connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "account.hpp"
#include "connect_deadline.hpp"
#include "terminal_fixture.hpp"
#include "testkit/silent_resolver.hpp"
#include "testkit/testkit_host.hpp"
#include "util/child.hpp"
#include "util/fd.hpp"
#include "util/tcp.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string b(std::initializer_list<int> bytes) {
  std::string s;
  for (int x : bytes) s += static_cast<char>(x);
  return s;
}

// One accepted connection on a loopback port.
struct Peer {
  Peer() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 4);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Peer() {
    if (conn >= 0) ::close(conn);
    ::close(listener);
  }
  void accept() { conn = ::accept(listener, nullptr, nullptr); }
  void send(const std::string& s) { ::send(conn, s.data(), s.size(), MSG_NOSIGNAL); }
  // Reads until `n` bytes came or the time is up.
  std::string recv(std::size_t n, std::chrono::milliseconds limit = 3s) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + limit;
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
      pollfd p{conn, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      ssize_t r = ::recv(conn, buf, sizeof buf, 0);
      if (r <= 0) break;
      got.append(buf, static_cast<std::size_t>(r));
    }
    return got;
  }
  int listener = -1, conn = -1;
  std::uint16_t port = 0;
};

class TelnetTest : public testkit::TerminalTest {
 protected:
  std::string save(std::uint16_t port) {
    Json c{{"name", "sw"}, {"protocol", "telnet"}, {"host", "127.0.0.1"},
           {"port", port}, {"username", "admin"},  {"authKind", "password"}};
    return save_connection(c, {{"secret", "not-sent"}});
  }
  // Waits until the session has shown exactly `text`.
  bool shows_exactly(const std::string& text) {
    return h->sink->wait_until([&](const auto& ev) { return data_in(ev) == text; }, 5s);
  }
};

}  // namespace

TEST_F(TelnetTest, NegotiatesAsATerminalAndCarriesText) {
  Peer peer;
  std::string id = save(peer.port);
  ASSERT_TRUE(h->call_json("terminal_connect", {{"paneId", "p"}, {"connectionId", id}}).ok);
  peer.accept();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));

  // Each chunk goes once the one before has shown, so the session reads
  // them apart and the filter's state must carry over between reads.
  peer.send(b({255, 253, 24, 255, 251, 1, 255, 253, 34}) + "login: ");
  EXPECT_EQ(peer.recv(9), b({255, 251, 24, 255, 253, 1, 255, 252, 34}));
  ASSERT_TRUE(shows_exactly("login: ")) << shown();
  peer.send("a" + b({255}));  // IAC cut off at the end of a read
  ASSERT_TRUE(shows_exactly("login: a")) << shown();
  peer.send(b({251, 3}) + "b" + b({255, 255}) + "c");
  EXPECT_EQ(peer.recv(3), b({255, 253, 3}));
  ASSERT_TRUE(shows_exactly("login: ab" + b({255}) + "c")) << shown();
  peer.send("<" + b({255, 250}) + std::string(2000, 'z'));  // endless subnegotiation
  ASSERT_TRUE(shows_exactly("login: ab" + b({255}) + "c<")) << shown();
  peer.send("tail" + b({255, 240}) + ">shown");
  ASSERT_TRUE(shows_exactly("login: ab" + b({255}) + "c<tail>shown")) << shown();
  peer.send(b({255, 250, 24, 1, 255, 240}) + "!");
  EXPECT_EQ(peer.recv(20), b({255, 250, 24, 0}) + "xterm-256color" + b({255, 240}));

  // The size waits until the server asks for it, then follows every change.
  ASSERT_TRUE(h->call("terminal_resize", R"({"paneId":"p","cols":100,"rows":30})").ok);
  ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"admin\r\n"})").ok);
  EXPECT_EQ(peer.recv(7), "admin\r\n");  // and nothing for the resize, nor the stored secret
  peer.send(b({255, 253, 31}));
  EXPECT_EQ(peer.recv(12), b({255, 251, 31, 255, 250, 31, 0, 100, 0, 30, 255, 240}));
  ASSERT_TRUE(h->call("terminal_resize", R"({"paneId":"p","cols":120,"rows":40})").ok);
  EXPECT_EQ(peer.recv(9), b({255, 250, 31, 0, 120, 0, 40, 255, 240}));
  // Enter as the terminal widget sends it: a bare carriage return, which
  // the network virtual terminal wants followed by a line feed.
  ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"show version\r"})").ok);
  EXPECT_EQ(peer.recv(14), "show version\r\n");
  std::string want = "login: ab" + b({255}) + "c<tail>shown!";
  EXPECT_TRUE(shows_exactly(want)) << shown();
  // The stream is ordered: the next bytes after a later write are that write.
  ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"!"})").ok);
  EXPECT_EQ(peer.recv(1), "!");
  Json st = h->call("terminal_status", R"({"paneId":"p"})").value;
  EXPECT_EQ(st["alive"], true);

  // The server goes away: closed, without an error.
  ::close(peer.conn);
  peer.conn = -1;
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  EXPECT_EQ(h->sink->count("terminal://error"), 0u);
  EXPECT_EQ(h->call("terminal_write", R"({"paneId":"p","data":"x"})").error,
            "Session is no longer accepting input");
}

TEST_F(TelnetTest, RefusedConnection) {
  std::uint16_t closed_port;
  {
    Peer gone;
    closed_port = gone.port;
  }
  std::string id = save(closed_port);
  ASSERT_TRUE(h->call_json("terminal_connect", {{"paneId", "p"}, {"connectionId", id}}).ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  auto err = h->sink->events("terminal://error");
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0].payload["message"], "Connection failed: Connection refused (os error 111)");
}

TEST_F(TelnetTest, SilentHostTimesOutAtTheDeadline) {
  // A listener whose queue is full: the kernel drops every further attempt.
  Peer full;
  ::listen(full.listener, 0);
  int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(full.port);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  testkit::expect_timeout_at_deadline(*h, save(full.port));
  ::close(filler);
}

TEST_F(TelnetTest, LogsInToATelnetDaemon) {
  std::uint16_t port;
  {
    Peer free;
    port = free.port;
  }
  std::string home = testkit::make_temp_dir("vx-telnetd");
  ::chmod(home.c_str(), 0755);
  testkit::TestAccount account("vxt", home);
  // One daemon per connection, as a super-server would start it.
  SpawnOptions opts;
  opts.out = Stdio::Null;
  opts.err = Stdio::Inherit;
  auto daemon =
      testkit::start({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                      "EXEC:/usr/sbin/telnetd,nofork"},
                     opts);
  ASSERT_TRUE(daemon);
  ASSERT_TRUE(testkit::eventually([&] {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return up;
  }));

  std::string id = save(port);
  ASSERT_TRUE(h->call_json("terminal_connect", {{"paneId", "p"}, {"connectionId", id}}).ok);
  // The page sizes its pane as it opens, while the session still connects.
  ASSERT_TRUE(h->call("terminal_resize", R"({"paneId":"p","cols":97,"rows":31})").ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
  auto type = [&](const std::string& line) {
    ASSERT_TRUE(h->call_json("terminal_write", {{"paneId", "p"}, {"data", line + "\r"}}).ok);
  };
  auto shows = [&](const std::string& text) { return wait_data(text, 20s); };
  ASSERT_TRUE(shows("login: ")) << shown();
  type(account.user);
  ASSERT_TRUE(shows("login: " + account.user)) << shown();  // the server echoes the typed name
  ASSERT_TRUE(shows("Password:")) << shown();
  type(account.password);
  ASSERT_TRUE(shows("$ ")) << shown();  // login drops what is typed ahead
  EXPECT_EQ(shown().find(account.password), std::string::npos) << shown();
  type("echo tel-$((6*7))");
  EXPECT_TRUE(shows("echo tel-$((6*7))")) << shown();
  EXPECT_TRUE(shows("tel-42")) << shown();
  EXPECT_EQ(shown().find("Login incorrect"), std::string::npos) << shown();
  type("stty size; echo term=$TERM");
  EXPECT_TRUE(shows("31 97")) << shown();
  EXPECT_TRUE(shows("term=xterm-256color")) << shown();
  ASSERT_TRUE(h->call("terminal_resize", R"({"paneId":"p","cols":133,"rows":41})").ok);
  type("stty size");
  EXPECT_TRUE(shows("41 133")) << shown();
  type("exit");
  EXPECT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 10s));
  daemon->kill_and_reap();
  fs::remove_all(home);
}

// Run inside a namespace whose name server never answers (below): the
// connect itself gives up at the pane's deadline, lookup included, so no
// thread is left waiting on the resolver.
TEST(TelnetSilentResolver, DISABLED_ConnectEndsAtTheDeadline) {
  VaultConnection conn;
  conn.protocol = "telnet";
  conn.host = "silent.vx-test";
  conn.port = 23;
  auto session = make_telnet_session(std::move(conn), AppHandle{});
  auto t0 = std::chrono::steady_clock::now();
  auto up = session->connect(PaneEmitter{});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, kConnectDeadline + 10s);  // short of the resolver's 30 s
  ASSERT_FALSE(up);
  EXPECT_EQ(up.error().text, "Connection failed: Could not resolve silent.vx-test within 15 s");
}

TEST(TelnetSilentResolver, ConnectEndsAtTheDeadline) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::SilentResolverNs ns("vx-telnet-dns");
  ASSERT_TRUE(ns.ready());
  EXPECT_TRUE(ns.run_test_inside("TelnetSilentResolver.DISABLED_ConnectEndsAtTheDeadline"));
}

namespace {

// A listener on 127.0.0.1 that the kernel completes connections for; its port.
int loopback_listener(UniqueFd& fd) {
  fd = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd.get(), 8) != 0) return -1;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

}  // namespace

// Run inside a namespace where the name's first address never answers (below).
TEST(DroppedFirstAddress, DISABLED_TheNextAddressConnectsWellBeforeTheDeadline) {
  UniqueFd listener;
  int port = loopback_listener(listener);
  ASSERT_GT(port, 0);
  const std::string name = testkit::DroppedFirstAddressNs::kName;
  auto t0 = std::chrono::steady_clock::now();
  auto fd = connect_tcp("test", name, std::to_string(port), Deadline(10s));
  EXPECT_TRUE(fd) << fd.error().text;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);  // half the deadline

  VaultConnection conn;
  conn.protocol = "telnet";
  conn.host = name;
  conn.port = static_cast<std::uint16_t>(port);
  auto session = make_telnet_session(std::move(conn), AppHandle{});
  t0 = std::chrono::steady_clock::now();
  auto up = session->connect(PaneEmitter{});
  EXPECT_TRUE(up) << up.error().text;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, kConnectDeadline / 3);
}

TEST(DroppedFirstAddress, TheNextAddressConnectsWellBeforeTheDeadline) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::DroppedFirstAddressNs ns("vx-telnet-dual");
  ASSERT_TRUE(ns.ready());
  EXPECT_TRUE(ns.run_test_inside("DroppedFirstAddress.DISABLED_TheNextAddressConnectsWellBeforeTheDeadline"));
}
