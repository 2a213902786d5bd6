// Terminal sessions, backup runs and generated keys against a real sshd.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "close_tracker.hpp"
#include "connect_deadline.hpp"
#include "sshd.hpp"
#include "terminal/settings.hpp"
#include "terminal_fixture.hpp"
#include "testkit/silent_resolver.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A loopback listener that takes connections and never speaks; -1 on failure.
int silent_listener(std::uint16_t& port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 8) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (s >= 0) ::close(s);
    return -1;
  }
  port = ntohs(a.sin_port);
  return s;
}

class SshTest : public testkit::TerminalTest {
 protected:
  std::string save(const std::string& auth, Json secret = nullptr, Json passphrase = nullptr,
                   std::uint16_t port = 0) {
    Json c{{"name", "dev"},         {"protocol", "ssh"},
           {"host", "127.0.0.1"},   {"port", port ? port : sshd.port},
           {"username", sshd.user}, {"authKind", auth}};
    return save_connection(c, {{"secret", secret}, {"keyPassphrase", passphrase}});
  }
  std::string password_conn() { return save("password", sshd.password); }
  // Connects pane `p` and waits for the session's outcome event.
  std::string connect(const std::string& id) {
    h->sink->clear();
    Answer a = h->call_json("terminal_connect", {{"paneId", "p"}, {"connectionId", id}});
    EXPECT_TRUE(a.ok) << a.error;
    h->sink->wait_until(
        [](const auto& ev) {
          for (auto& e : ev)
            if (e.name == "terminal://connected" || e.name == "terminal://closed") return true;
          return false;
        },
        20s);
    if (h->sink->count("terminal://connected")) return "connected";
    auto errs = h->sink->events("terminal://error");
    return errs.empty() ? "closed" : errs[0].payload["message"].get<std::string>();
  }
  fs::path store() const { return data_dir() / "known_hosts.json"; }
  std::string label() const { return "127.0.0.1:" + std::to_string(sshd.port); }
  std::string pinned() {
    auto v = parse_json(testkit::read_file(store()));
    return v && v->value.contains(label()) ? v->value[label()].get<std::string>() : "";
  }
  Answer backup(const std::string& id, const std::string& command) {
    return h->call_json("run_ssh_backup", {{"connectionId", id}, {"command", command}}, 30s);
  }

  testkit::TestSshd sshd;
};

}  // namespace

TEST_F(SshTest, FirstConnectPinsKeyThenShellEchoes) {
  std::string id = password_conn();
  ASSERT_EQ(connect(id), "connected");
  auto hk = h->sink->events("terminal://hostkey");
  ASSERT_EQ(hk.size(), 1u);
  EXPECT_EQ(hk[0].payload["status"], "new");
  EXPECT_EQ(hk[0].payload["host"], label());
  EXPECT_EQ(hk[0].payload["got"], sshd.host_fingerprint());
  EXPECT_EQ(pinned(), sshd.host_fingerprint());
  struct stat st = {};
  ::stat(store().c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Standard error reaches the pane like standard output.
  ASSERT_TRUE(
      h->call("terminal_write", R"({"paneId":"p","data":"echo out-$((6*7)); echo err-$((7*7)) >&2\n"})").ok);
  ASSERT_TRUE(wait_data("out-42")) << data_in(h->sink->events());
  ASSERT_TRUE(wait_data("err-49"));
  ASSERT_TRUE(h->call("terminal_resize", R"({"paneId":"p","cols":133,"rows":41})").ok);
  ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"stty size\n"})").ok);
  ASSERT_TRUE(wait_data("41 133"));
  Json status = h->call("terminal_status", R"({"paneId":"p"})").value;
  EXPECT_EQ(status["alive"], true);
  std::string replay = base64_decode(status["buffer"].get<std::string>()).value();
  EXPECT_NE(replay.find("out-42"), std::string::npos);

  // The peer ends the shell: the record stays, dead.
  ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"exit\n"})").ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 10s));
  EXPECT_EQ(h->call("terminal_status", R"({"paneId":"p"})").value["alive"], false);

  // Second connection: known key, no event.
  ASSERT_EQ(connect(id), "connected");
  EXPECT_EQ(h->sink->count("terminal://hostkey"), 0u);
}

TEST_F(SshTest, FirstConnectionToANewHostIsOneConnection) {
  std::string id = password_conn();
  std::size_t before = sshd.log().size();
  ASSERT_EQ(connect(id), "connected");
  EXPECT_EQ(pinned(), sshd.host_fingerprint());
  ASSERT_TRUE(h->call("terminal_disconnect", R"({"paneId":"p"})").ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 10s));
  std::string log = sshd.log().substr(before);
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  // One connection, no attempt refused for its algorithms (log watchers read those as attacks).
  EXPECT_EQ(count("Connection from 127.0.0.1"), 1u) << log;
  EXPECT_EQ(count("Unable to negotiate"), 0u) << log;
  EXPECT_EQ(count("Accepted password for " + sshd.user), 1u) << log;
}

TEST_F(SshTest, ChangedHostKeyIsRefusedAndPinKept) {
  std::string id = password_conn();
  ASSERT_EQ(connect(id), "connected");
  std::string old = pinned();
  sshd.change_host_key();
  std::string msg = connect(id);
  EXPECT_EQ(msg.rfind("Connection failed: ", 0), 0u) << msg;
  EXPECT_NE(msg.find("has changed"), std::string::npos) << msg;
  EXPECT_NE(msg.find(old), std::string::npos) << msg;
  EXPECT_NE(msg.find(sshd.host_fingerprint()), std::string::npos) << msg;
  auto hk = h->sink->events("terminal://hostkey");
  ASSERT_EQ(hk.size(), 1u);
  EXPECT_EQ(hk[0].payload["status"], "changed");
  EXPECT_EQ(hk[0].payload["expected"], old);
  EXPECT_EQ(hk[0].payload["got"], sshd.host_fingerprint());
  EXPECT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  EXPECT_EQ(pinned(), old);
  // A backup run applies the same pin.
  Answer b = backup(id, "true");
  EXPECT_EQ(b.error.rfind("Connection failed: ", 0), 0u) << b.error;
}

TEST_F(SshTest, ForgettingTheShownKeyLetsTheNextConnectionPinTheNewOne) {
  std::string id = password_conn();
  ASSERT_EQ(connect(id), "connected");
  std::string old = pinned();
  sshd.change_host_key();
  ASSERT_NE(connect(id), "connected");
  // Only the key that was shown is forgotten.
  Answer wrong =
      h->call_json("terminal_forget_hostkey", {{"host", label()}, {"fingerprint", sshd.host_fingerprint()}});
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(pinned(), old);
  ASSERT_TRUE(h->call_json("terminal_forget_hostkey", {{"host", label()}, {"fingerprint", old}}).ok);
  EXPECT_EQ(pinned(), "");
  // Forgetting what is no longer stored is no error.
  EXPECT_TRUE(h->call_json("terminal_forget_hostkey", {{"host", label()}, {"fingerprint", old}}).ok);
  ASSERT_EQ(connect(id), "connected");
  EXPECT_EQ(h->sink->events("terminal://hostkey").at(0).payload["status"], "new");
  EXPECT_EQ(pinned(), sshd.host_fingerprint());
}

TEST_F(SshTest, UnreadableStoreIsMovedAsideThenRepinned) {
  std::string id = password_conn();
  fs::create_directories(store().parent_path());
  std::ofstream(store()) << "[\"not\", \"a map\"]";
  EXPECT_EQ(connect(id).rfind("Connection failed: ", 0), 0u);
  EXPECT_EQ(h->sink->events("terminal://hostkey").at(0).payload["status"], "store-reset");
  EXPECT_TRUE(fs::exists(store().string() + ".corrupt"));
  ASSERT_EQ(connect(id), "connected");
  EXPECT_EQ(h->sink->events("terminal://hostkey").at(0).payload["status"], "new");
}

TEST_F(SshTest, LoginMethodsAndTheirMessages) {
  struct Case {
    const char* name;
    std::string keygen;  // empty: no key
    std::string auth;
    Json secret, passphrase;
    bool authorize;
    std::string want;
  };
  const std::string kEnc = "This private key is passphrase-protected — add its passphrase to the connection.";
  const std::string kBad = "Could not decrypt the private key — check the key passphrase.";
  std::vector<Case> cases = {
      {"password", "", "password", sshd.password, nullptr, false, "connected"},
      {"wrong password", "", "password", "nope", nullptr, false, "Authentication failed"},
      {"no password", "", "password", nullptr, nullptr, false, "Authentication failed"},
      {"capital P", "", "Password", sshd.password, nullptr, false, "Unknown auth method 'Password'"},
      {"openssh ed25519", "-t ed25519 -N ''", "key", nullptr, nullptr, true, "connected"},
      {"openssh ed25519 pass", "-t ed25519 -N kp-secret", "key", nullptr, "kp-secret", true, "connected"},
      {"openssh missing pass", "-t ed25519 -N kp-secret", "key", nullptr, nullptr, true, kEnc},
      {"openssh wrong pass", "-t ed25519 -N kp-secret", "key", nullptr, "kp-wrong", true, kBad},
      {"pem rsa", "-t rsa -b 2048 -m PEM -N ''", "key", nullptr, nullptr, true, "connected"},
      {"pem rsa pass", "-t rsa -b 2048 -m PEM -N kp-secret", "key", nullptr, "kp-secret", true, "connected"},
      {"pem rsa missing pass", "-t rsa -b 2048 -m PEM -N kp-secret", "key", nullptr, nullptr, true, kEnc},
      {"pem rsa wrong pass", "-t rsa -b 2048 -m PEM -N kp-secret", "key", nullptr, "kp-wrong", true, kBad},
      {"key not authorized", "-t ed25519 -N ''", "key", nullptr, nullptr, false, "Authentication failed"},
      {"garbage key", "", "key", "not a key", nullptr, false, "Could not read the private key: "},
  };
  int n = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.keygen.empty()) {
      std::string path = sshd.make_key("k" + std::to_string(n++), c.keygen);
      c.secret = testkit::read_file(path);
      if (c.authorize) sshd.authorize(testkit::read_file(path + ".pub"));
    }
    std::string got = connect(save(c.auth, c.secret, c.passphrase));
    EXPECT_EQ(got.substr(0, c.want.size()), c.want) << got;
  }
}

TEST_F(SshTest, GeneratedKeysLogIn) {
  for (std::string type : {"ED25519", "Rsa"}) {
    SCOPED_TRACE(type);
    Answer a = h->call_json("generate_ssh_key", {{"keyType", type}}, 60s);
    ASSERT_TRUE(a.ok) << a.error;
    std::string priv = a.value["privateKey"], pub = a.value["publicKey"];
    std::vector<std::string> keys;
    for (auto& [k, v] : a.value.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"privateKey", "publicKey"}));
    EXPECT_EQ(pub.rfind(type == "Rsa" ? "ssh-rsa " : "ssh-ed25519 ", 0), 0u);
    EXPECT_EQ(std::count(pub.begin(), pub.end(), ' '), 1);
    EXPECT_EQ(priv.rfind("-----BEGIN OPENSSH PRIVATE KEY-----\n", 0), 0u);
    // OpenSSH itself reads it back, without a passphrase, to the same public key.
    std::string file = sshd.dir + "/gen-" + type;
    std::ofstream(file) << priv;
    ::chmod(file.c_str(), 0600);
    auto r = testkit::sh("ssh-keygen -y -P '' -f " + file);
    EXPECT_TRUE(r.success()) << r.err;
    EXPECT_EQ(r.out, pub + "\n");
    sshd.authorize(pub);
    EXPECT_EQ(connect(save("key", priv)), "connected");
  }
  Answer again = h->call_json("generate_ssh_key", {{"keyType", "ed25519"}});
  Answer other = h->call_json("generate_ssh_key", {{"keyType", "ed25519"}});
  EXPECT_NE(again.value["privateKey"], other.value["privateKey"]);
  for (std::string bad : {" rsa", "ecdsa", "dsa"})
    EXPECT_EQ(h->call_json("generate_ssh_key", {{"keyType", bad}}).error, "Unsupported key type: " + bad);
}

TEST_F(SshTest, BackupRunCollectsOutputInOrder) {
  std::string id = password_conn();
  Answer a = backup(id, "echo one; sleep 0.2; echo two >&2; sleep 0.2; echo three; printf 'bad\\377\\n'");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, "one\ntwo\nthree\nbad\xEF\xBF\xBD\n");
  EXPECT_EQ(pinned(), sshd.host_fingerprint());  // a run pins a new server
  EXPECT_EQ(backup(id, "true").value, "");
  EXPECT_EQ(backup(save("none"), "true").error, "Authentication failed");
  EXPECT_EQ(backup(save("password", "wrong"), "true").error, "Authentication failed");
  std::string key = sshd.make_key("enc", "-t ed25519 -N kp-secret");
  sshd.authorize(testkit::read_file(key + ".pub"));
  EXPECT_EQ(backup(save("key", testkit::read_file(key)), "true").error, "Authentication failed");
  EXPECT_EQ(backup(save("key", testkit::read_file(key), "kp-secret"), "echo k").value, "k\n");
  EXPECT_EQ(backup("nope", "true").error, "Connection not found");
  ASSERT_TRUE(h->call("vault_lock").ok);
  EXPECT_EQ(backup(id, "true").error, "Vault is locked");
}

TEST_F(SshTest, BackupRunTimesOutOnSilentCommand) {
  std::string id = password_conn();
  testkit::SteppedConnectClock clock(*h);
  std::string started = "/tmp/vx-backup-started-" + std::to_string(::getpid());
  auto answer = std::make_shared<std::promise<Answer>>();
  h->call_async(
      "run_ssh_backup",
      dump_json(Json{{"connectionId", id}, {"command", "echo partial; touch " + started + "; sleep 60"}}),
      [answer](Answer a) { answer->set_value(std::move(a)); });
  auto got = answer->get_future();
  ASSERT_TRUE(testkit::eventually([&] { return fs::exists(started); }));
  fs::remove(started);
  // Just before the deadline the partial output is no answer yet; past it the
  // answer is the timeout, never that partial text. The deadline counts from
  // the call, so the real moments before the task ran come off it.
  clock->advance(15s - 50ms);
  ASSERT_TRUE(clock->wait_read(50));
  EXPECT_EQ(got.wait_for(0s), std::future_status::timeout);
  clock->advance(50ms);
  ASSERT_EQ(got.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(got.get().error, "Connection timed out after 15s");
}

TEST_F(SshTest, SilentServerTimesOutAndCloseAbandons) {
  // A listener that accepts and never speaks.
  std::uint16_t port = 0;
  int s = silent_listener(port);
  ASSERT_GE(s, 0);
  std::string id = save("password", "x", nullptr, port);

  // Closed while connecting: "closed" alone.
  h->sink->clear();
  ASSERT_TRUE(h->call_json("terminal_connect", {{"paneId", "q"}, {"connectionId", id}}).ok);
  EXPECT_EQ(h->call_json("terminal_status", {{"paneId", "q"}}).value, (Json{{"connectionId", id},
                                                                            {"session", 1},
                                                                            {"alive", false},
                                                                            {"buffer", ""},
                                                                            {"end", 0},
                                                                            {"ended", nullptr}}));
  ASSERT_TRUE(h->call_json("terminal_disconnect", {{"paneId", "q"}}).ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  EXPECT_EQ(h->sink->events().size(), 1u);

  testkit::expect_timeout_at_deadline(*h, id);
  ::close(s);
}

// Sessions that end, backups and connects abandoned on a silent server close
// each descriptor once: never a number that is no longer theirs, which
// another thread may have opened (a vault, a save, a folder being removed).
TEST_F(SshTest, EveryDescriptorIsClosedOnce) {
  const auto before = testkit::closes_of_unowned_numbers();
  // Sockets this program holds.
  auto sockets = [] {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (fs::read_symlink(e.path(), ec).string().rfind("socket:", 0) == 0) ++n;
    }
    return n;
  };
  const std::size_t at_start = sockets();
  std::string id = password_conn();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(connect(id), "connected");
    ASSERT_TRUE(h->call_json("terminal_disconnect", {{"paneId", "p"}}).ok);
    ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 10s));
  }
  EXPECT_TRUE(backup(id, "true").ok);
  // Closed once, and not left open either (an abandoned connect of a test
  // before may still be ending).
  EXPECT_TRUE(testkit::eventually([&] { return sockets() <= at_start; }, 10s)) << sockets();

  const std::size_t held = sockets();
  std::uint16_t port = 0;
  int s = silent_listener(port);
  ASSERT_GE(s, 0);
  std::string silent = save("password", "x", nullptr, port);
  for (const char* pane : {"q", "r", "s"}) {
    h->sink->clear();
    ASSERT_TRUE(h->call_json("terminal_connect", {{"paneId", pane}, {"connectionId", silent}}).ok);
    ASSERT_TRUE(h->call_json("terminal_disconnect", {{"paneId", pane}}).ok);
    ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  }
  // The abandoned connects end once the server drops them.
  ::close(s);
  EXPECT_TRUE(testkit::eventually([&] { return sockets() <= held; }, 30s));
  EXPECT_EQ(testkit::closes_of_unowned_numbers() - before, 0u);
}

TEST_F(SshTest, PaneSizeGivenWhileConnectingReachesTheShell) {
  std::string id = password_conn();
  h->sink->clear();
  ASSERT_TRUE(h->call_json("terminal_connect", {{"paneId", "p"}, {"connectionId", id}}).ok);
  // The page fits its pane as soon as it opens, before the session is up.
  ASSERT_TRUE(h->call("terminal_resize", R"({"paneId":"p","cols":93,"rows":27})").ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 20s));
  ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"stty size\n"})").ok);
  EXPECT_TRUE(wait_data("27 93")) << data_in(h->sink->events());
}

TEST_F(SshTest, AFailureAfterTheDeadlineIsTheTimeout) {
  // A peer that takes the connection, stays silent, and drops it only once
  // the deadline has passed, as the library's own time-out would end it.
  std::uint16_t port = 0;
  int s = silent_listener(port);
  ASSERT_GE(s, 0);
  std::string id = save("password", "x", nullptr, port);

  for (std::string kind : {"pane", "backup"}) {
    SCOPED_TRACE(kind);
    testkit::SteppedConnectClock clock(*h);
    h->sink->clear();
    auto answer = std::make_shared<std::promise<Answer>>();
    if (kind == "pane")
      ASSERT_TRUE(h->call_json("terminal_connect", {{"paneId", "p"}, {"connectionId", id}}).ok);
    else
      h->call_async("run_ssh_backup", dump_json(Json{{"connectionId", id}, {"command", "true"}}),
                    [answer](Answer got) { answer->set_value(std::move(got)); });
    int conn = ::accept(s, nullptr, nullptr);
    ASSERT_GE(conn, 0);
    ASSERT_TRUE(clock->wait_read());
    clock->advance(kConnectDeadline);
    ::close(conn);
    std::string message;
    if (kind == "pane") {
      ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 10s));
      auto err = h->sink->events("terminal://error");
      ASSERT_EQ(err.size(), 1u);
      message = err[0].payload["message"];
    } else {
      auto got = answer->get_future();
      ASSERT_EQ(got.wait_for(10s), std::future_status::ready);
      message = got.get().error;
    }
    EXPECT_EQ(message, "Connection timed out after 15s");
  }
  ::close(s);
}

// Run inside a namespace where the name's first address never answers (below).
TEST_F(SshTest, DISABLED_ConnectsThroughTheNextAddressOfAName) {
  Json c{{"name", "dev"},     {"protocol", "ssh"},     {"host", testkit::DroppedFirstAddressNs::kName},
         {"port", sshd.port}, {"username", sshd.user}, {"authKind", "password"}};
  std::string id = save_connection(c, {{"secret", sshd.password}, {"keyPassphrase", nullptr}});
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(connect(id), "connected");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, kConnectDeadline / 3);  // well before the deadline
}

TEST(SshDroppedFirstAddress, ConnectsThroughTheNextAddressOfAName) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::DroppedFirstAddressNs ns("vx-ssh-dual");
  ASSERT_TRUE(ns.ready());
  EXPECT_TRUE(ns.run_test_inside("SshTest.DISABLED_ConnectsThroughTheNextAddressOfAName"));
}

// Run inside a namespace whose name server never answers (below): the pane
// tells that the name did not resolve, as every tool does.
TEST_F(SshTest, DISABLED_ANameThatNeverResolvesSaysSo) {
  Json c{{"name", "dev"},     {"protocol", "ssh"},     {"host", "silent.vx-test"},
         {"port", sshd.port}, {"username", sshd.user}, {"authKind", "password"}};
  std::string id = save_connection(c, {{"secret", sshd.password}, {"keyPassphrase", nullptr}});
  EXPECT_EQ(connect(id), "Connection failed: Could not resolve silent.vx-test within 15 s");
}

TEST(SshSilentResolver, ANameThatNeverResolvesSaysSo) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::SilentResolverNs ns("vx-ssh-dns");
  ASSERT_TRUE(ns.ready());
  EXPECT_TRUE(ns.run_test_inside("SshTest.DISABLED_ANameThatNeverResolvesSaysSo"));
}

namespace {
// Our side's TCP connections to `port` that are still open (established, or
// closed by the peer and not yet by us).
int open_connections_to(std::uint16_t port) {
  int n = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream row(line);
      std::string slot, local, remote, state;
      row >> slot >> local >> remote >> state;
      auto colon = remote.rfind(':');
      if (colon == std::string::npos) continue;
      if (std::stoul(remote.substr(colon + 1), nullptr, 16) != port) continue;
      if (state == "01" || state == "08") ++n;  // ESTABLISHED, CLOSE_WAIT
    }
  }
  return n;
}
}  // namespace

TEST_F(SshTest, AnEndedSessionLetsGoOfItsConnection) {
  std::string id = password_conn();
  // Ended by the shell, then ended by the user: each time the server hears
  // the goodbye and no connection of ours stays open.
  for (const char* how : {"exit", "disconnect"}) {
    ASSERT_EQ(connect(id), "connected") << how;
    ASSERT_EQ(open_connections_to(sshd.port), 1) << how;
    if (std::string(how) == "exit")
      ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"exit\n"})").ok);
    else
      ASSERT_TRUE(h->call("terminal_disconnect", R"({"paneId":"p"})").ok);
    ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 10s)) << how;
    EXPECT_EQ(open_connections_to(sshd.port), 0) << how;
  }
  // Every shell sshd started saw its connection end.
  auto ended_shells = [&] {
    std::string log = sshd.log();
    int n = 0;
    const std::string start = "Starting session: shell", from = "port ";
    for (auto at = log.find(start); at != std::string::npos; at = log.find(start, at + 1)) {
      auto p = log.find(from, at);
      std::string port = log.substr(p + from.size(), log.find(' ', p + from.size()) - p - from.size());
      if (log.find("Connection closed by 127.0.0.1 port " + port) != std::string::npos ||
          log.find("Received disconnect from 127.0.0.1 port " + port) != std::string::npos)
        ++n;
    }
    return n;
  };
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (ended_shells() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ended_shells(), 2) << sshd.log();
}

TEST_F(SshTest, AnEndedSessionSaysWhyAndKeepsItsOutput) {
  std::string id = password_conn();
  ASSERT_EQ(connect(id), "connected");
  ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"echo last-$((5*5)); exit\n"})").ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 10s));
  EXPECT_EQ(h->sink->events("terminal://closed")[0].payload["reason"], "device");
  Json status = h->call("terminal_status", R"({"paneId":"p"})").value;
  EXPECT_EQ(status["alive"], false);
  EXPECT_EQ(status["ended"], "device");
  std::string kept = base64_decode(status["buffer"].get<std::string>()).value();
  EXPECT_NE(kept.find("last-25"), std::string::npos);
  EXPECT_EQ(status["end"].get<std::uint64_t>(), static_cast<std::uint64_t>(kept.size()));
}

TEST_F(SshTest, AnIdleSessionOutlivesManyKeepaliveRounds) {
  auto s = h->app->settings().get<TerminalSettings>();
  // A session ends after four rounds with nothing read: 250 ms rounds leave a
  // loaded machine a second to schedule sshd and the tick, where 50 ms
  // measured the scheduler rather than the count.
  s.keepalive_after = 250ms;
  h->set(s);
  std::string id = password_conn();
  ASSERT_EQ(connect(id), "connected");
  // Far more rounds than the misses that end a session, nothing typed: the
  // library reads many of the answers itself, and each must still count.
  std::this_thread::sleep_for(8s);
  EXPECT_EQ(h->sink->count("terminal://closed"), 0u);
  ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"echo still-$((8*8))\n"})").ok);
  EXPECT_TRUE(wait_data("still-64"));
}
