#include <filesystem>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "build_version.hpp"
#include "core/catalogue.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono_literals;

TEST(CmdHost, PingThroughTheHostAndCleanExit) {
  testkit::CmdHost host;
  Answer a = host.call("start_ping", Json{{"options", {{"host", "127.0.0.1"}, {"count", 1}}}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_TRUE(host.events().wait_for_count("ping://stopped", 1, 10s));
  EXPECT_EQ(host.call("no_such_cmd").error, "Command no_such_cmd not found");
  // A stream still running at end of input is stopped; the host exits 0.
  ASSERT_TRUE(host.call("start_ping", Json{{"options", {{"host", "127.0.0.1"}}}}).ok);
  EXPECT_EQ(host.close_and_wait(), 0);
}

TEST(CmdHost, RunsInsideANetworkNamespace) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-core");
  testkit::CmdHost host(ns.exec_prefix());
  Answer a = host.call("start_ping", Json{{"options", {{"host", "127.0.0.1"}, {"count", 1}}}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_TRUE(host.events().wait_for_count("ping://stopped", 1, 10s));
  EXPECT_EQ(host.close_and_wait(), 0);
}

// Started with standard input kept and standard error closed: descriptor 2
// is /dev/null, not the first file or socket the process opened.
TEST(CmdHost, ClosedStandardErrorIsReopenedOnDevNull) {
  testkit::CmdHost host({"sh", "-c", "exec \"$0\" \"$@\" 2>&-"});
  ASSERT_TRUE(host.call("list_interfaces").ok);
  auto target = std::filesystem::read_symlink("/proc/" + std::to_string(host.pid()) + "/fd/2");
  EXPECT_EQ(target, "/dev/null");
  EXPECT_EQ(host.close_and_wait(), 0);
}

// A line longer than 16 MiB is answered "command too long" and skipped; a
// line of exactly 16 MiB and the lines after the long one are served.
TEST(CmdHost, OverlongLineIsRefusedAndSkipped) {
  std::string gen =
      "import sys; w = sys.stdout.write; call = '{\"id\":%d,\"cmd\":\"stop_ping\"}'; m = 16 * 1024 * 1024\n"
      "w(' ' * (m - len(call % 1)) + call % 1 + '\\n')\n"
      "w(' ' * (m + 1 - len(call % 2)) + call % 2 + '\\n')\n"
      "w('[' * (100 * 1024 * 1024) + '\\n')\n"
      "w(call % 3 + '\\n')\n";
  auto run = run_capture({"sh", "-c", "python3 -c \"$1\" | \"$0\"", testkit::cmdhost_path(), gen}, 60s);
  ASSERT_TRUE(run.success()) << run.err;
  EXPECT_EQ(run.out,
            "{\"id\":1,\"ok\":null}\n"
            "{\"id\":null,\"err\":\"command too long\"}\n"
            "{\"id\":null,\"err\":\"command too long\"}\n"
            "{\"id\":3,\"ok\":null}\n");
}

// Many times as many slow lookups as there are task threads leave the vault's
// commands a thread: vault_init answers while the lookups still wait on a
// server that never replies.
TEST(CmdHost, FloodOfSlowTasksDoesNotStarveTheVault) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-flood");
  ns.must("ip link set lo up");
  std::vector<std::string> argv = ns.exec_prefix();
  argv.insert(argv.end(), {"socat", "-u", "UDP4-RECV:53,bind=127.0.0.1", "/dev/null"});
  auto silent = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  ASSERT_TRUE(silent);
  std::string data = testkit::make_temp_dir("vx-flood");
  {
    testkit::CmdHost host(ns.exec_prefix(), {"XDG_DATA_HOME=" + data});
    for (int i = 0; i < 1000; ++i)
      host.send("dns_lookup", Json{{"host", "slow.test"}, {"record", "A"}, {"server", "127.0.0.1"}});
    Answer a = host.call("vault_init", Json{{"master", "twelve chars!"}}, 20s);
    EXPECT_TRUE(a.ok) << a.error;
  }
  silent->kill_and_reap();
  std::filesystem::remove_all(data);
}

// A call that gives one of its own members twice is refused whole: readers
// that keep the first and readers that keep the last would run different calls.
TEST(CmdHost, RepeatedCallMembersAreRefused) {
  std::string lines = R"({"id":4,"id":5,"cmd":"parse_ports_spec","cmd":"vault_status"})"
                      "\n"
                      R"({"id":6,"cmd":"parse_ports_spec","args":{"spec":"80"},"args":{"spec":"22"}})"
                      "\n"
                      R"({"id":7,"cmd":"parse_ports_spec","args":{"spec":"80","spec":"22"}})"
                      "\n";
  auto run = run_capture({"sh", "-c", "printf '%s' \"$1\" | \"$0\"", testkit::cmdhost_path(), lines}, 30s);
  ASSERT_TRUE(run.success()) << run.err;
  EXPECT_EQ(
      run.out,
      "{\"id\":null,\"err\":\"a call gives \\\"cmd\\\" more than once\"}\n"
      "{\"id\":null,\"err\":\"a call gives \\\"args\\\" more than once\"}\n"
      "{\"id\":7,\"err\":\"invalid args `spec` for command `parse_ports_spec`: duplicate field `spec`\"}\n");
}

// A host a test starts keeps its data in a folder of its own, not in the
// home folder it was given.
TEST(CmdHost, TestHostsHaveAFreshDataFolder) {
  std::string home = testkit::make_temp_dir("vx-home");
  {
    testkit::CmdHost host({}, {"HOME=" + home});
    Answer a = host.call("vault_init", Json{{"master", "correct horse battery"}});
    EXPECT_TRUE(a.ok) << a.error;
    EXPECT_EQ(host.close_and_wait(), 0);
  }
  EXPECT_TRUE(std::filesystem::is_empty(home));
  std::filesystem::remove_all(home);
}

// A host name of megabytes comes back in an error as its first hundred
// characters and "…": the answer line stays short whatever the call held.
TEST(CmdHost, HugeHostNamesAreQuotedShort) {
  testkit::CmdHost host;
  const std::string big(4 << 20, 'h');
  const std::string quoted = std::string(100, 'h') + "\u2026";
  struct Row {
    const char* cmd;
    Json args;
    std::string want;
  } rows[] = {
      {"port_scan",
       {{"target", big}, {"ports", {80}}, {"timeoutMs", 100}},
       "Could not resolve '" + quoted + "': "},
      {"tls_inspect", {{"host", big}, {"port", 443}}, "Could not connect to " + quoted + ":443: "},
      {"start_traceroute", {{"options", {{"host", big}}}}, "Could not resolve '" + quoted + "': "},
      {"start_mtr", {{"target", big}, {"options", Json::object()}}, "Could not resolve '" + quoted + "': "},
  };
  for (const auto& r : rows) {
    Answer a = host.call(r.cmd, r.args);
    EXPECT_EQ(a.error.substr(0, r.want.size()), r.want) << r.cmd;
    EXPECT_LT(a.error.size(), 300u) << r.cmd;
  }
}

// The options answer at once, with standard input open and never ending: a
// FIFO opened for reading and writing gives no end of input.
TEST(CmdHost, OptionsAnswerWithoutReadingInput) {
  std::string dir = testkit::make_temp_dir("vx-cmdhost-help");
  auto run = [&](const std::string& option) {
    return run_capture({"sh", "-c", "mkfifo \"$1/in\" && exec \"$0\" \"$2\" <>\"$1/in\"",
                        testkit::cmdhost_path(), dir, option},
                       10s);
  };
  auto help = run("--help");
  ASSERT_TRUE(help.success()) << help.err;
  for (const char* part :
       {R"({"id": <any JSON value>, "cmd": "<command>", "args": {<arguments>}})",
        R"({"id": <id>, "ok": <result>})", R"({"id": <id>, "err": "<text>"})",
        R"({"event": "<name>", "payload": <payload>})", "--commands", R"(echo '{"id":1,"cmd":"start_ping")"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  std::filesystem::remove(dir + "/in");

  auto version = run("--version");
  ASSERT_TRUE(version.success()) << version.err;
  EXPECT_EQ(version.out, std::string("vextorin-cmdhost ") + VX_VERSION + "\n");
  std::filesystem::remove(dir + "/in");

  auto wrong = run("--nonsense");
  EXPECT_EQ(wrong.exit_code(), 2);
  EXPECT_NE(wrong.err.find("unknown option --nonsense"), std::string::npos) << wrong.err;
  std::filesystem::remove_all(dir);
}

// --commands lists the dispatcher's own table: every command once, with its
// kind and the tool that registered it.
TEST(CmdHost, CommandsListTheWholeTable) {
  Catalogue catalogue;
  register_all_commands(catalogue);
  auto run = run_capture({testkit::cmdhost_path(), "--commands"}, 10s);
  ASSERT_TRUE(run.success()) << run.err;
  std::map<std::string, std::pair<std::string, std::string>> listed;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, kind, family;
    ASSERT_TRUE(words >> name >> kind >> family) << line;
    EXPECT_TRUE(listed.emplace(name, std::pair{kind, family}).second) << "listed twice: " << name;
  }
  EXPECT_EQ(listed.size(), catalogue.size());
  for (const auto& name : catalogue.names()) {
    const CommandRow* row = catalogue.find(name);
    ASSERT_TRUE(listed.count(name)) << "not listed: " << name;
    EXPECT_EQ(listed[name].first, row->kind == CommandKind::Quick ? "quick" : "task") << name;
    EXPECT_EQ(listed[name].second, row->family) << name;
  }
  EXPECT_EQ(listed["start_ping"], (std::pair<std::string, std::string>{"task", "ping"}));
}
