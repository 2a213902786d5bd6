// Serial panes over a socat pty pair: one end is "the device".
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "serial/settings.hpp"
#include "terminal/session.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "util/base64.hpp"
#include "util/child.hpp"

namespace vx {
void register_terminal_commands(Catalogue& c);
void register_vault_commands(Catalogue& c);
void register_serial_commands(Catalogue& c);
}  // namespace vx

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testkit::make_temp_dir("vx-serial");
    SpawnOptions o;
    o.out = Stdio::Null;
    o.err = Stdio::Null;
    socat = testkit::start(
        {"socat", "pty,raw,echo=0,link=" + dir + "/dev", "pty,raw,echo=0,link=" + dir + "/peer"}, o);
    ASSERT_TRUE(socat);
    for (int i = 0; i < 3000 && !(fs::exists(dir + "/dev") && fs::exists(dir + "/peer")); ++i)
      std::this_thread::sleep_for(10ms);
    peer = ::open((dir + "/peer").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(peer, 0);
    h = std::make_unique<testkit::Harness>([](Catalogue& c) {
      register_vault_commands(c);
      register_terminal_commands(c);
      register_serial_commands(c);
    });
  }
  void TearDown() override {
    for (auto p : {"p", "q"}) h->call_json("terminal_disconnect", {{"paneId", p}});
    h.reset();
    if (peer >= 0) ::close(peer);
    if (socat) socat->kill_and_reap();
    fs::remove_all(dir);
  }
  Answer open(const std::string& pane, const std::string& path, std::uint32_t baud = 115200) {
    return h->call_json("terminal_connect_serial", {{"paneId", pane}, {"path", path}, {"baud", baud}});
  }
  std::string shown() {
    std::string all;
    for (auto& e : h->sink->events("terminal://data")) {
      all += base64_decode(e.payload["data"].get<std::string>()).value();
    }
    return all;
  }
  std::string peer_read(std::size_t n) {
    std::string got;
    for (int i = 0; i < 300 && got.size() < n; ++i) {
      pollfd p{peer, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) {
        char buf[65536];
        ssize_t r = ::read(peer, buf, sizeof buf);
        if (r > 0) got.append(buf, static_cast<std::size_t>(r));
      }
    }
    return got;
  }
  std::string dir;
  std::unique_ptr<Child> socat;
  int peer = -1;
  std::unique_ptr<testkit::Harness> h;
};

}  // namespace

TEST_F(SerialTest, BytesBothWaysAndExclusive) {
  ASSERT_TRUE(open("p", dir + "/dev").ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
  ASSERT_EQ(::write(peer, "Router>", 7), 7);
  ASSERT_TRUE(h->sink->wait_until(
      [&](const auto& ev) {
        for (auto& e : ev)
          if (e.name == "terminal://data") return true;
        return false;
      },
      30s));
  EXPECT_EQ(shown(), "Router>");
  // A long write reaches the line whole.
  std::string big(200000, 'x');
  ASSERT_TRUE(h->call_json("terminal_write", {{"paneId", "p"}, {"data", "en\r" + big}}).ok);
  ASSERT_TRUE(h->call("terminal_resize", R"({"paneId":"p","cols":100,"rows":30})").ok);
  EXPECT_EQ(peer_read(big.size() + 3), "en\r" + big);
  // A pane shown again takes up the running session and what it showed.
  EXPECT_EQ(h->call("terminal_status", R"({"paneId":"p"})").value, (Json{{"connectionId", dir + "/dev"},
                                                                         {"session", 1},
                                                                         {"alive", true},
                                                                         {"buffer", base64_encode("Router>")},
                                                                         {"end", 7},
                                                                         {"ended", nullptr}}));

  // A second pane is refused while the first holds the port.
  ASSERT_TRUE(open("q", dir + "/dev", 9600).ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  // The window counts the serial session among those a close would end; the refused one is not.
  EXPECT_EQ(h->app->states().find<TerminalState>()->connected.load(), 1u);
  auto err = h->sink->events("terminal://error");
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0].payload["message"],
            "Could not open " + dir + "/dev at 9600 baud: Unable to acquire exclusive lock on serial port");
  EXPECT_EQ(err[0].payload["paneId"], "q");

  // Once the session has ended the port is free again.
  h->sink->clear();
  ASSERT_TRUE(h->call("terminal_disconnect", R"({"paneId":"p"})").ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  EXPECT_EQ(shown(), "");
  ASSERT_TRUE(open("q", dir + "/dev").ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
  EXPECT_EQ(h->sink->count("terminal://error"), 0u);
}

// The serial pane's start is timed by the serial tool's own clock.
TEST_F(SerialTest, StartReadsTheSerialClock) {
  auto clock = std::make_shared<testkit::SteppedClock>();
  h->set(SerialSettings{[clock] { return clock->now(); }});
  ASSERT_TRUE(open("p", dir + "/dev").ok);
  EXPECT_TRUE(clock->wait_read());
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
}

TEST_F(SerialTest, DeviceGoneEndsQuietly) {
  ASSERT_TRUE(open("p", dir + "/dev").ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
  socat->kill_and_reap();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  EXPECT_EQ(h->app->states().find<TerminalState>()->connected.load(), 0u);
  EXPECT_EQ(h->sink->count("terminal://error"), 0u);
  EXPECT_EQ(h->call("terminal_write", R"({"paneId":"p","data":"x"})").error,
            "Session is no longer accepting input");
}

TEST_F(SerialTest, OnlyTerminalDevices) {
  std::string file = dir + "/plain";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
  }
  struct {
    std::string path, want;
  } cases[] = {{file, "Not a serial device"},
               {"/dev/null", "Not a serial device"},
               {dir + "/missing", "No such file or directory (os error 2)"}};
  for (auto& c : cases) {
    h->sink->clear();
    ASSERT_TRUE(open("p", c.path).ok);
    ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
    auto err = h->sink->events("terminal://error");
    ASSERT_EQ(err.size(), 1u);
    EXPECT_EQ(err[0].payload["message"], "Could not open " + c.path + " at 115200 baud: " + c.want);
  }
}

TEST_F(SerialTest, PermissionDeniedNamesThePortsGroupAndHowToJoinIt) {
  // The port belongs to a group made for the test; the probe runs as an
  // unprivileged user that is, or is not, in that group.
  struct Made {
    std::string name = "vxdial" + std::to_string(::getpid());
    Made() { testkit::must("groupadd " + name); }
    ~Made() { testkit::sh("groupdel " + name); }
  } made;
  const std::string& group = made.name;
  struct group* g = ::getgrnam(group.c_str());
  ASSERT_NE(g, nullptr);
  std::string gid = std::to_string(g->gr_gid);
  std::string pty = fs::canonical(dir + "/dev");
  ::chmod(dir.c_str(), 0755);
  std::string probe = dir + "/open-probe";
  fs::copy_file(VX_SERIAL_OPEN_PROBE, probe);  // reachable whatever the checkout's permissions
  ::chmod(probe.c_str(), 0755);
  auto open_as_nobody = [&](const std::string& groups) {
    return testkit::sh("setpriv --reuid=65534 --regid=65534 " + groups + " " + probe + " " + dir +
                       "/dev 9600")
        .out;
  };
  testkit::must("chown root:" + group + " " + pty);
  struct {
    const char* mode;
    std::string groups, want;
  } cases[] = {
      {"660", "--clear-groups",
       "Permission denied: only members of the group " + group +
           " may use this port. Join it with sudo usermod -aG " + group +
           " $USER, then log out and back in."},
      {"600", "--clear-groups", "Permission denied (os error 13)"},  // joining the group would not help
      {"660", "--groups=" + gid, "opened"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.mode + (" " + c.groups));
    testkit::must(std::string("chmod ") + c.mode + " " + pty);
    EXPECT_EQ(open_as_nobody(c.groups), c.want);
  }
}

// However the session ends, the port is left as it was found: an
// unprivileged user opens it at once, through the program's own open and
// from a shell.
TEST_F(SerialTest, AnEndedSessionReleasesThePortForEveryone) {
  std::string pty = fs::canonical(dir + "/dev");
  ::chmod(dir.c_str(), 0755);
  testkit::must("chmod 666 " + pty);
  std::string probe = dir + "/open-probe";
  fs::copy_file(VX_SERIAL_OPEN_PROBE, probe);
  ::chmod(probe.c_str(), 0755);
  auto as_nobody = [&](const std::string& cmd) {
    return testkit::sh("setpriv --reuid=65534 --regid=65534 --clear-groups " + cmd).out;
  };
  const std::string port = dir + "/dev";
  struct {
    const char* how;
    std::function<void()> end;
  } cases[] = {
      {"disconnect", [&] { ASSERT_TRUE(h->call("terminal_disconnect", R"({"paneId":"p"})").ok); }},
      {"pane taken over",
       [&] {
         ASSERT_TRUE(h->call_json("terminal_connect_serial",
                                  {{"paneId", "p"}, {"path", dir + "/missing"}, {"baud", 9600}})
                         .ok);
       }},
      // What the window and the command host do before they exit.
      {"quitting", [&] { ASSERT_TRUE(h->call("terminal_end_all", "{}").ok); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.how);
    h->sink->clear();
    ASSERT_TRUE(open("p", port).ok);
    ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
    EXPECT_EQ(as_nobody(probe + " " + port + " 9600"), "Device or resource busy (os error 16)");
    c.end();
    ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
    // The replaced session lets go on its own thread, shortly after.
    std::string first;
    for (int i = 0; i < 600 && (first = as_nobody(probe + " " + port + " 9600")) != "opened"; ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_EQ(first, "opened");
    EXPECT_EQ(as_nobody(probe + " " + port + " 9600"), "opened");
    EXPECT_EQ(as_nobody("sh -c 'exec 3<>" + port + " && echo -n opened'"), "opened");
  }
}

// The command host whose input ends quits: it ends the serial session first,
// so the port's exclusive mode does not outlive it.
TEST_F(SerialTest, QuittingTheCommandHostReleasesThePort) {
  std::string pty = fs::canonical(dir + "/dev");
  ::chmod(dir.c_str(), 0755);
  testkit::must("chmod 666 " + pty);
  const std::string port = dir + "/dev";
  testkit::CmdHost host;
  ASSERT_TRUE(host.call("terminal_connect_serial", {{"paneId", "p"}, {"path", port}, {"baud", 9600}}).ok);
  // Its input ends once the session is up, not at a guess of when.
  ASSERT_TRUE(host.events().wait_for_count("terminal://connected", 1, 30s));
  EXPECT_EQ(host.close_and_wait(), 0);
  ASSERT_TRUE(host.events().wait_for_count("terminal://closed", 1, 30s));
  EXPECT_EQ(host.events().events("terminal://closed")[0].payload.value("reason", ""), "quit");
  EXPECT_EQ(testkit::sh("setpriv --reuid=65534 --regid=65534 --clear-groups sh -c 'exec 3<>" + port +
                        " && echo -n opened'")
                .out,
            "opened");
}
