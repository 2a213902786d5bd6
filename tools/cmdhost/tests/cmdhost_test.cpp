#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "build_version.hpp"
#include "core/catalogue.hpp"
#include "testkit/silent_resolver.hpp"
#include "testkit/testkit_host.hpp"
#include "util/io.hpp"
#include "util/lines.hpp"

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
            "{\"id\":1,\"ok\":{\"stopped\":false}}\n"
            "{\"id\":null,\"err\":\"command too long\"}\n"
            "{\"id\":null,\"err\":\"command too long\"}\n"
            "{\"id\":3,\"ok\":{\"stopped\":false}}\n");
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
      {"port_scan", {{"target", big}, {"ports", {80}}, {"timeoutMs", 100}}, "Invalid domain name: " + quoted},
      {"tls_inspect", {{"host", big}, {"port", 443}}, "Invalid domain name: " + quoted},
      {"start_traceroute", {{"options", {{"host", big}}}}, "Invalid domain name: " + quoted},
      {"start_mtr", {{"target", big}, {"options", Json::object()}}, "Invalid domain name: " + quoted},
  };
  for (const auto& r : rows) {
    Answer a = host.call(r.cmd, r.args);
    EXPECT_EQ(a.error.substr(0, r.want.size()), r.want) << r.cmd;
    EXPECT_LT(a.error.size(), 300u) << r.cmd;
  }
}

// A name with no international wire form is refused in words by every tool
// that takes a name, before anything is sent.
TEST(CmdHost, InvalidInternationalNamesAreRefusedInWords) {
  testkit::CmdHost host;
  const std::string bad = "b\u00fc b.test";
  const std::string own = "'" + bad + "' is not a valid international domain name";
  struct Row {
    const char* cmd;
    Json args;
    std::string want;
  } rows[] = {
      {"dns_lookup", {{"host", bad}, {"record", "A"}, {"server", "127.0.0.1"}}, own},
      {"start_ping", {{"options", {{"host", bad}}}}, own},
      {"ping_check", {{"host", bad}}, own},
      {"whois_lookup", {{"query", bad}}, own},
      {"tls_inspect", {{"host", bad}, {"port", 443}}, own},
      {"port_scan", {{"target", bad}, {"ports", {80}}, {"timeoutMs", 100}}, own},
      {"start_traceroute", {{"options", {{"host", bad}}}}, own},
      {"start_mtr", {{"target", bad}, {"options", Json::object()}}, own},
      {"vc_stun_probe", {{"servers", {bad + ":3478"}}, {"count", 1}}, own},
  };
  for (const auto& r : rows) EXPECT_EQ(host.call(r.cmd, r.args).error, r.want) << r.cmd;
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
// kind, the tool that registered it and the arguments its row declares.
TEST(CmdHost, CommandsListTheWholeTable) {
  Catalogue catalogue;
  register_all_commands(catalogue);
  auto run = run_capture({testkit::cmdhost_path(), "--commands"}, 10s);
  ASSERT_TRUE(run.success()) << run.err;
  struct Listed {
    std::string kind, family, args;
  };
  std::map<std::string, Listed> listed;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    Listed l;
    ASSERT_TRUE(words >> name >> l.kind >> l.family) << line;
    std::getline(words >> std::ws, l.args);
    EXPECT_TRUE(listed.emplace(name, l).second) << "listed twice: " << name;
  }
  EXPECT_EQ(listed.size(), catalogue.size());
  for (const auto& name : catalogue.names()) {
    const CommandRow* row = catalogue.find(name);
    ASSERT_TRUE(listed.count(name)) << "not listed: " << name;
    const char* kind = row->streams ? "stream" : row->kind == CommandKind::Quick ? "quick" : "task";
    EXPECT_EQ(listed[name].kind, kind) << name;
    EXPECT_EQ(listed[name].family, row->family) << name;
    std::string args;
    for (const auto& a : row->args) args += (args.empty() ? "" : ", ") + a.name + ": " + describe_arg(a);
    EXPECT_EQ(listed[name].args, args) << name;
  }
  EXPECT_EQ(listed["start_ping"].kind, "stream");
  EXPECT_EQ(listed["start_ping"].args,
            "options: PingOptions {host: text, count: optional u32, packetSize: optional u32}");
  EXPECT_EQ(listed["parse_ports_spec"].kind, "quick");
  EXPECT_EQ(listed["port_scan"].kind, "task");
  EXPECT_EQ(listed["port_scan"].args, "target: text, ports: list of u16, timeoutMs: u64");
  EXPECT_EQ(listed["dns_lookup"].args, "host: text, record: text, server: optional text");
  EXPECT_EQ(listed["vc_reachability"].args,
            "targets: list of Endpoint {id: text, label: text, host: text, port: u16, proto: text}");
  EXPECT_EQ(listed["list_interfaces"].args, "");
}

// The examples of --help, pasted as they stand where it ran, print what the
// help says: they name the program as it was started (bin/vextorin-cmdhost
// from the build tree), which no PATH finds.
TEST(CmdHost, HelpExamplesPrintWhatTheySay) {
  std::string tree = std::filesystem::path(testkit::cmdhost_path()).parent_path().parent_path();
  auto help = run_capture({"sh", "-c", "cd \"$0\" && exec bin/vextorin-cmdhost --help", tree}, 10s);
  ASSERT_TRUE(help.success()) << help.err;
  EXPECT_NE(help.out.find("End of input stops every stream and session, answers each call still running\n"
                          "after one more second with \"input ended before the call finished\""),
            std::string::npos)
      << help.out;
  std::vector<std::string> examples;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("    ", 0) == 0 && line.ends_with("| bin/vextorin-cmdhost")) examples.push_back(line);
  ASSERT_EQ(examples.size(), 2u) << help.out;
  std::string dir = testkit::make_temp_dir("vx-cmdhost-examples");
  auto paste = [&](const std::string& example) {
    return run_capture(
        {"env", "PATH=/usr/bin:/bin", "XDG_DATA_HOME=" + dir, "sh", "-c", "cd \"$0\" && " + example, tree},
        20s);
  };
  auto quick = paste(examples[0]);
  ASSERT_TRUE(quick.success()) << quick.err;
  EXPECT_EQ(quick.out, "{\"id\":1,\"ok\":[22,80,81,82]}\n");
  EXPECT_NE(help.out.find("prints " + quick.out.substr(0, quick.out.size() - 1)), std::string::npos);

  auto stream = paste(examples[1]);
  ASSERT_TRUE(stream.success()) << stream.err;
  EXPECT_EQ(stream.out.rfind("{\"id\":1,\"ok\":{\"run\":1}}\n", 0), 0u) << stream.out;
  EXPECT_NE(stream.out.find("{\"event\":\"ping://data\",\"payload\":{\"line\":\"64 bytes from 127.0.0.1"),
            std::string::npos)
      << stream.out;
  EXPECT_NE(stream.out.find("{\"event\":\"ping://stopped\",\"payload\":{\"run\":1}}\n"), std::string::npos)
      << stream.out;
  std::filesystem::remove_all(dir);
}

// At end of input every call in flight is answered: its result when it comes
// within a second, else an error that says input ended; the host exits soon
// after, whatever the calls still wait on (here a name server that never
// answers).
TEST(CmdHost, EndOfInputAnswersEveryCall) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::SilentResolverNs ns("vx-eof");
  ASSERT_TRUE(ns.ready());
  const std::vector<std::pair<int, Json>> calls = {
      {1, {{"cmd", "dns_lookup"}, {"args", {{"host", "a.vx-test"}, {"record", "A"}}}}},
      {2, {{"cmd", "port_scan"}, {"args", {{"target", "b.vx-test"}, {"ports", {80}}, {"timeoutMs", 1000}}}}},
      {3, {{"cmd", "tls_inspect"}, {"args", {{"host", "c.vx-test"}, {"port", 443}}}}},
      {4, {{"cmd", "whois_lookup"}, {"args", {{"query", "d.vx-test"}}}}},
      {5, {{"cmd", "ping_check"}, {"args", {{"host", "e.vx-test"}}}}},
      {6, {{"cmd", "parse_ports_spec"}, {"args", {{"spec", "22"}}}}},
  };
  std::string input;
  for (const auto& [id, call] : calls) {
    Json line = call;
    line["id"] = id;
    input += dump_json(line) + "\n";
  }
  std::string data = testkit::make_temp_dir("vx-eof-data");
  auto argv = ns.exec_prefix();
  argv.insert(argv.end(), {"env", "XDG_DATA_HOME=" + data, testkit::cmdhost_path()});
  // A wide margin over the second the calls get: a guard against waiting
  // on their own limits (10 to 20 s).
  auto run = run_capture(argv, 8s, &input);
  ASSERT_TRUE(run.success()) << "timed out: " << run.timed_out << "\n" << run.out << run.err;
  std::map<int, std::vector<Json>> answers;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    auto parsed = parse_json(line);
    ASSERT_TRUE(parsed) << line;
    if (parsed->value.contains("id")) answers[parsed->value["id"].get<int>()].push_back(parsed->value);
  }
  ASSERT_EQ(answers.size(), calls.size()) << run.out;
  for (int id = 1; id <= 5; ++id) {
    ASSERT_EQ(answers[id].size(), 1u) << id << ": " << run.out;
    EXPECT_EQ(answers[id][0].value("err", ""), "input ended before the call finished") << answers[id][0];
  }
  ASSERT_EQ(answers[6].size(), 1u);
  EXPECT_EQ(answers[6][0]["ok"], Json::array({22}));
  std::filesystem::remove_all(data);
}

// SIGTERM, SIGINT or SIGHUP ends every session as end of input does before
// the host exits: a serial port it held opens again at once for its user
// (a session killed with the host would leave it exclusive: "Device or
// resource busy").
TEST(CmdHost, EndSignalsCloseSessionsFirst) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  testkit::ProgramCopies copies({"vextorin-cmdhost"});
  std::string dir = testkit::make_temp_dir("vx-cmdhost-serial");
  std::filesystem::permissions(dir, std::filesystem::perms::all);
  const std::vector<std::string> nobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  auto as_nobody = [&](std::vector<std::string> argv) {
    argv.insert(argv.begin(), nobody.begin(), nobody.end());
    return argv;
  };
  const std::string port = dir + "/dev";
  auto socat = testkit::start(
      as_nobody({"socat", "pty,raw,echo=0,link=" + port, "pty,raw,echo=0,link=" + dir + "/peer"}),
      SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
  ASSERT_TRUE(socat);
  ASSERT_TRUE(testkit::eventually([&] { return std::filesystem::exists(dir + "/peer"); }));
  auto opens = [&] { return run_capture(as_nobody({"sh", "-c", "exec 3<>\"$0\"", port}), 10s); };
  ASSERT_TRUE(opens().success());
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    // The appended path of the built host becomes $0 and is ignored.
    testkit::CmdHost host(as_nobody({"sh", "-c", "exec " + copies.path("vextorin-cmdhost")}),
                          {"XDG_DATA_HOME=" + dir});
    Answer a = host.call("terminal_connect_serial", Json{{"paneId", "p"}, {"path", port}, {"baud", 9600}});
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_TRUE(host.events().wait_for_count("terminal://connected", 1, 10s));
    auto held = opens();
    EXPECT_FALSE(held.success()) << "the session holds the port exclusively";
    ASSERT_EQ(::kill(host.pid(), sig), 0);
    host.close_and_wait(10s);
    auto again = opens();
    EXPECT_TRUE(again.success()) << again.err;
  }
  socat->kill_and_reap();
  std::filesystem::remove_all(dir);
}

namespace {

// A value of each type that the commands accept, so a call reaches the
// argument under test.
Json filler(const ArgSpec& a) {
  switch (a.type) {
    case ArgType::Text:
      return "x";
    case ArgType::Boolean:
      return false;
    case ArgType::U8:
    case ArgType::U16:
    case ArgType::U32:
    case ArgType::U64:
      return 1;
    case ArgType::U16List:
    case ArgType::Bytes:
      return Json::array({1});
    case ArgType::TextList:
      return Json::array({"x"});
    case ArgType::Record:
    case ArgType::RecordList: {
      Json r = Json::object();
      for (const auto& f : a.fields) r[f.name] = filler(f);
      return a.type == ArgType::Record ? r : Json::array({r});
    }
  }
  return nullptr;
}

constexpr const char* kSlot = "@@slot@@";

// JSON texts of a megabyte for the argument `a`: a string always, numbers of
// a million digits where a number is expected (one too large for any type,
// one a fraction), and each field's own in a record.
void huge_values(const ArgSpec& a, const std::string& where,
                 std::vector<std::pair<std::string, std::string>>& out) {
  const std::string str = "\"" + std::string(1 << 20, 'x') + "\"";
  const std::string over = std::string(1 << 20, '9');
  const std::string frac = "0." + std::string(1 << 20, '0') + "1";
  out.emplace_back(where + " string", str);
  switch (a.type) {
    case ArgType::U8:
    case ArgType::U16:
    case ArgType::U32:
    case ArgType::U64:
      out.emplace_back(where + " overflowing number", over);
      out.emplace_back(where + " fraction", frac);
      break;
    case ArgType::U16List:
    case ArgType::Bytes:
      out.emplace_back(where + " fraction element", "[" + frac + "]");
      break;
    case ArgType::TextList:
      out.emplace_back(where + " string element", "[" + str + "]");
      break;
    case ArgType::Record:
    case ArgType::RecordList:
      for (const auto& f : a.fields) {
        std::vector<std::pair<std::string, std::string>> inner;
        huge_values(f, where + "." + f.name, inner);
        for (auto& [label, text] : inner) {
          Json r = filler(a);
          (a.type == ArgType::Record ? r : r[0])[f.name] = kSlot;
          std::string whole = dump_json(r);
          whole.replace(whole.find("\"" + std::string(kSlot) + "\""), std::strlen(kSlot) + 2, text);
          out.emplace_back(label, whole);
        }
      }
      break;
    default:
      break;
  }
}

// The host's output lines, read on a thread of their own.
class OutputLines {
 public:
  explicit OutputLines(int fd) : fd_(fd), thread_([this] { run(); }) {}
  ~OutputLines() {
    thread_.join();
    ::close(fd_);
  }
  std::optional<std::string> next(std::chrono::milliseconds limit) {
    std::unique_lock lk(mu_);
    cv_.wait_for(lk, limit, [&] { return !lines_.empty() || done_; });
    if (lines_.empty()) return std::nullopt;
    std::string l = std::move(lines_.front());
    lines_.pop_front();
    return l;
  }

 private:
  void run() {
    LineReader reader(fd_, 64u << 20);
    for (;;) {
      auto line = reader.next();
      std::lock_guard lk(mu_);
      if (!line || !*line) {
        done_ = true;
        cv_.notify_all();
        return;
      }
      lines_.push_back(std::move(**line));
      cv_.notify_all();
    }
  }
  int fd_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> lines_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

// Every argument of every command, given a megabyte (a string, and a number
// where a number is expected), fails with an answer line under 1 KB: errors
// quote at most the beginning of what they were given, and so do the
// channel's own parse errors. Run in a namespace with no route out, from a
// folder of its own (a few commands write where they are told).
TEST(CmdHost, HugeArgumentsGetShortAnswers) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-huge");
  Catalogue catalogue;
  register_all_commands(catalogue);
  std::string dir = testkit::make_temp_dir("vx-huge");
  auto argv = ns.exec_prefix();
  argv.insert(argv.end(), {"sh", "-c", "cd \"$1\" && exec \"$0\"", testkit::cmdhost_path(), dir});
  SpawnOptions opts;
  opts.in = Stdio::Pipe;
  opts.out = Stdio::Pipe;
  opts.err = Stdio::Inherit;
  opts.env = {"XDG_DATA_HOME=" + dir + "/data"};
  auto child = Child::spawn(argv, opts);
  ASSERT_TRUE(child) << child.error().text;
  int in = (*child)->take_stdin();
  int out = (*child)->take_stdout();
  OutputLines output(out);
  auto send_all = [&] {
    int id = 0;
    for (const auto& name : catalogue.names()) {
      const CommandRow* row = catalogue.find(name);
      for (const auto& a : row->args) {
        std::vector<std::pair<std::string, std::string>> values;
        huge_values(a, a.name, values);
        for (const auto& [label, text] : values) {
          SCOPED_TRACE(name + " " + label);
          Json args = Json::object();
          for (const auto& b : row->args) args[b.name] = filler(b);
          args[a.name] = kSlot;
          std::string line = dump_json(Json{{"id", ++id}, {"cmd", name}, {"args", args}});
          line.replace(line.find("\"" + std::string(kSlot) + "\""), std::strlen(kSlot) + 2, text);
          line += "\n";
          ASSERT_TRUE(write_all(in, line).ok()) << "the host stopped reading";
          // The call's answer, or the channel's own answer (id null).
          for (;;) {
            auto got = output.next(30s);
            ASSERT_TRUE(got) << "no answer";
            if (got->rfind("{\"id\":", 0) != 0) continue;  // an event
            // A result may hold what it was given (a saved id, a label).
            auto answer = parse_json(*got);
            ASSERT_TRUE(answer) << got->substr(0, 300);
            if (answer->value.contains("err")) {
              EXPECT_LT(got->size(), 1024u) << got->substr(0, 300);
            }
            if (got->rfind("{\"id\":null,", 0) == 0 ||
                got->rfind("{\"id\":" + std::to_string(id) + ",", 0) == 0)
              break;
          }
        }
      }
    }
    // The channel's own refusals: a huge number as the id, a huge name.
    for (const std::string& line : {"{\"id\":" + std::string(4 << 20, '9') + ",\"cmd\":\"stop_ping\"}\n",
                                    "{\"id\":0,\"cmd\":\"" + std::string(1 << 20, 'x') + "\"}\n"}) {
      ASSERT_TRUE(write_all(in, line).ok());
      for (;;) {
        auto got = output.next(30s);
        ASSERT_TRUE(got) << "no answer";
        if (got->rfind("{\"id\":", 0) != 0) continue;
        EXPECT_LT(got->size(), 1024u) << got->substr(0, 300);
        break;
      }
    }
  };
  send_all();
  ::close(in);
  auto status = (*child)->wait_until(std::chrono::steady_clock::now() + 30s);
  EXPECT_TRUE(status && exit_code_of(*status) == 0);
  if (!status) (*child)->kill_and_reap();
  std::filesystem::remove_all(dir);
}

namespace {

// A host whose standard input and output the test holds.
struct PipedHost {
  std::unique_ptr<Child> child;
  int in = -1, out = -1;
  explicit PipedHost(const std::string& data) {
    SpawnOptions opts;
    opts.in = Stdio::Pipe;
    opts.out = Stdio::Pipe;
    opts.err = Stdio::Inherit;
    opts.env = {"XDG_DATA_HOME=" + data};
    auto spawned = Child::spawn({testkit::cmdhost_path()}, opts);
    if (!spawned) return;
    child = std::move(*spawned);
    in = child->take_stdin();
    out = child->take_stdout();
  }
  ~PipedHost() {
    if (in >= 0) ::close(in);
    if (child) child->kill_and_reap();
  }
  // The signal that ended the host, or 0 when it is still running after `limit`.
  int ended_by_signal(std::chrono::seconds limit) {
    auto status = child->wait_until(std::chrono::steady_clock::now() + limit);
    return status && WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
  }
};

std::string calls(int from, int count, const std::string& cmd, const Json& args) {
  std::string text;
  for (int id = from; id < from + count; ++id)
    text += dump_json(Json{{"id", id}, {"cmd", cmd}, {"args", args}}) + "\n";
  return text;
}

}  // namespace

// A reader that takes nothing holds up neither the calls after its answers
// nor a signal: a vault is made while the answers before it wait, and SIGTERM
// ends the host.
TEST(CmdHost, StalledReaderHoldsUpNeitherInputNorSignals) {
  std::string data = testkit::make_temp_dir("vx-stalled");
  {
    PipedHost host(data);
    ASSERT_TRUE(host.child);
    // Answers of 2,048 ports each, together far more than a pipe holds.
    std::string input = calls(1, 40, "parse_ports_spec", {{"spec", "1-2048"}}) +
                        calls(41, 1, "vault_init", {{"master", "correct horse battery"}});
    ASSERT_TRUE(write_all(host.in, input).ok());
    auto made = [&] {
      for (const auto& e : std::filesystem::recursive_directory_iterator(data))
        if (e.path().filename() == "vault.db") return true;
      return false;
    };
    EXPECT_TRUE(testkit::eventually(made, 30s)) << "the calls after the answers were not read";
    ASSERT_EQ(::kill(host.child->pid(), SIGTERM), 0);
    EXPECT_EQ(host.ended_by_signal(20s), SIGTERM);
    ::close(host.out);
  }
  std::filesystem::remove_all(data);
}

// At a signal, every call the sender had written is answered before the host
// ends by it.
TEST(CmdHost, SignalAnswersTheCallsAlreadyWritten) {
  std::string data = testkit::make_temp_dir("vx-sigcalls");
  {
    PipedHost host(data);
    ASSERT_TRUE(host.child);
    OutputLines output(host.out);
    const int count = 20000;
    ASSERT_TRUE(write_all(host.in, calls(1, count, "parse_ports_spec", {{"spec", "22"}})).ok());
    ASSERT_EQ(::kill(host.child->pid(), SIGTERM), 0);
    std::set<int> answered;
    while (auto line = output.next(30s)) {
      auto parsed = parse_json(*line);
      ASSERT_TRUE(parsed) << *line;
      if (parsed->value.contains("ok")) answered.insert(parsed->value["id"].get<int>());
    }
    EXPECT_EQ(answered.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(host.ended_by_signal(20s), SIGTERM);
  }
  std::filesystem::remove_all(data);
}

// What end of input stops is what the table's stream rows name.
TEST(CmdHost, StreamRowsNameTheirStop) {
  Catalogue catalogue;
  register_all_commands(catalogue);
  std::size_t named = 0;
  for (const auto& name : catalogue.names()) {
    const CommandRow* row = catalogue.find(name);
    if (!row->streams) continue;
    // End of input stops only what the table names.
    ASSERT_FALSE(row->stop.empty()) << name << " names no stop";
    ++named;
    const CommandRow* stop = catalogue.find(row->stop);
    ASSERT_TRUE(stop) << name << " names " << row->stop;
    EXPECT_TRUE(stop->args.empty()) << row->stop;
  }
  EXPECT_GT(named, 0u);
}

// Every command that runs past its call (a task, a stream, a server, a
// session) started with few descriptors left, from none to a few dozen:
// each call is answered, ok or with its error, and the host stays up. One
// host per limit, every kind in it at once, the limits side by side, in a
// namespace of their own (the tools that reach out find no route).
TEST(CmdHost, EveryKindAnswersWithFewDescriptors) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  const std::string lo = "127.0.0.1";
  const std::string dir = testkit::make_temp_dir("vx-fewfds");
  const std::map<std::string, Json> args = {
      {"beam_listen_nearby", Json::object()},
      {"beam_pull_payload", {{"ip", lo}, {"port", 9}}},
      {"beam_start_share", {{"payload", "x"}, {"name", "n"}}},
      {"dhcp_probe", {{"timeoutMs", 200}}},
      {"start_discovery", Json::object()},
      {"dns_lookup", {{"host", "localhost"}, {"record", "A"}}},
      {"geoip_lookup", {{"ip", lo}}},
      {"health_check", Json::object()},
      {"lan_discover", {{"timeoutMs", 200}}},
      {"start_mtr", {{"target", lo}, {"options", {{"maxTtl", 2}}}}},
      {"ping_check", {{"host", lo}}},
      {"start_ping", {{"options", {{"host", lo}, {"count", 1}}}}},
      {"apply_fix", {{"req", {{"fixId", "none"}}}}},
      {"port_scan", {{"target", lo}, {"ports", {1, 2}}, {"timeoutMs", 200}}},
      {"list_serial_ports", Json::object()},
      {"terminal_connect_serial", {{"paneId", "s"}, {"path", "/dev/null"}, {"baud", 9600}}},
      {"snmp_get", {{"host", lo}, {"community", "public"}, {"oids", {"1.3.6.1.2.1.1.1.0"}}}},
      {"snmp_walk", {{"host", lo}, {"community", "public"}, {"oid", "1.3.6.1.2.1.1"}}},
      {"vc_stun_probe", {{"servers", {lo + ":3478"}}, {"count", 1}}},
      {"subnet_sweep", {{"cidr", lo + "/32"}, {"ports", {1}}}},
      {"install_npcap", Json::object()},
      {"save_binary_file", {{"filename", "a.bin"}, {"data", {1}}}},
      {"save_text_file", {{"filename", "a.txt"}, {"contents", "x"}}},
      {"syslog_start", {{"port", 0}}},
      {"generate_ssh_key", {{"keyType", "ed25519"}}},
      {"run_ssh_backup", {{"connectionId", "x"}, {"command", "show version"}}},
      {"terminal_connect", {{"paneId", "t"}, {"connectionId", "x"}}},
      {"terminal_end_all", Json::object()},
      {"tftp_start", {{"dir", dir}, {"port", 0}, {"writable", false}}},
      {"tls_inspect", {{"host", lo}, {"port", 1}}},
      {"start_traceroute", {{"options", {{"host", lo}}}}},
      {"vault_export_dialog", Json::object()},
      {"vault_import_dialog", Json::object()},
      {"vault_init", {{"master", "correct horse battery staple"}}},
      {"vault_unlock", {{"master", "correct horse battery staple"}}},
      {"vc_link_quality", Json::object()},
      {"vc_reachability",
       {{"targets", {{{"id", "a"}, {"label", "a"}, {"host", lo}, {"port", 1}, {"proto", "tcp"}}}}}},
      {"whois_lookup", {{"query", "example.test"}}},
      {"wifi_scan", Json::object()},
  };
  // Not started here: it would grant capture rights on this machine.
  const std::set<std::string> left_out = {"fix_bpf_permissions"};
  Catalogue catalogue;
  register_all_commands(catalogue);
  std::vector<std::string> kinds;
  for (const auto& name : catalogue.names()) {
    const CommandRow* row = catalogue.find(name);
    if (row->kind == CommandKind::Quick && !row->streams) continue;
    if (left_out.count(name)) continue;
    EXPECT_TRUE(args.count(name)) << name << " has no row in this table";
    kinds.push_back(name);
  }

  testkit::NetNs ns("vx-fewfds");
  // What the tools would reach beyond this machine is loopback here.
  const std::vector<std::string> outside = {"VX_HEALTH_ANCHORS=" + lo, "VX_HEALTH_PROBE_HOST=" + lo,
                                            "VX_LINK_QUALITY_TARGET=" + lo, "VX_RDAP_HOST=" + lo,
                                            "VX_WHOIS_IANA_HOST=" + lo};
  struct Run {
    int limit;
    std::unique_ptr<testkit::CmdHost> host;
    std::vector<std::pair<std::string, std::uint64_t>> sent;
  };
  std::vector<Run> runs;
  for (int limit = 5; limit <= 40; ++limit) {
    auto prefix = ns.exec_prefix();
    prefix.insert(prefix.end(),
                  {"prlimit", "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit)});
    Run r{limit, std::make_unique<testkit::CmdHost>(prefix, outside), {}};
    for (const auto& kind : kinds)
      if (args.count(kind)) r.sent.emplace_back(kind, r.host->send(kind, args.at(kind)));
    runs.push_back(std::move(r));
  }
  for (auto& r : runs) {
    for (const auto& [kind, id] : r.sent) {
      Answer a = r.host->wait_answer(id, 30s);
      ASSERT_NE(a.error, "<test: no answer in time>") << kind << " under " << r.limit << " descriptors";
      // The page words a shortage only in the system's form; a reactor's
      // own words ("epoll: ...") it cannot.
      if (!a.ok && a.error.find("Too many open files") != std::string::npos && kind != "list_serial_ports") {
        EXPECT_NE(a.error.find("Too many open files (os error 24)"), std::string::npos)
            << kind << " under " << r.limit << ": " << a.error;
      }
    }
    Answer after = r.host->call("parse_ports_spec", Json{{"spec", "22"}}, 10s);
    EXPECT_TRUE(after.ok) << "under " << r.limit << ": " << after.error;
  }
  for (auto& r : runs) EXPECT_EQ(r.host->close_and_wait(), 0) << "under " << r.limit << " descriptors";
  std::filesystem::remove_all(dir);
}

// The host raises its own soft limit; what it starts gets the limit the
// host was started with.
TEST(CmdHost, ChildrenGetTheStartingDescriptorLimit) {
  rlimit lim{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
  if (lim.rlim_max < 4096 && ::geteuid() != 0) GTEST_SKIP() << "needs a hard limit of 4096 descriptors";
  const std::string dir = testkit::make_temp_dir("vx-childlimit");
  {
    std::ofstream ping(dir + "/ping");
    ping << "#!/bin/sh\necho \"limit $(ulimit -Sn) $(ulimit -Hn)\"\n";
  }
  std::filesystem::permissions(dir + "/ping", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  testkit::CmdHost host({"prlimit", "--nofile=1024:4096"},
                        {"PATH=" + dir + ":" + (path ? path : kDefaultProgramPath)});
  ASSERT_TRUE(host.call("start_ping", Json{{"options", {{"host", "127.0.0.1"}}}}).ok);
  ASSERT_TRUE(host.events().wait_for_count("ping://stopped", 1, 10s));
  auto lines = host.events().events("ping://data");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].payload.value("line", ""), "limit 1024 4096");
  EXPECT_EQ(host.close_and_wait(), 0);
  std::filesystem::remove_all(dir);
}

// A stop written right behind its start, in one write or in the next, ends
// what the start began: it says it stopped something exactly when the start
// succeeded and the run had not ended on its own first (then the run says
// so), it answers after a start that had to run as a task, and a second stop
// finds nothing running. In a namespace of its own: the beam binds its fixed
// port.
TEST(CmdHost, StopRightAfterItsStartEndsIt) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  const std::string lo = "127.0.0.1";
  const std::string dir = testkit::make_temp_dir("vx-startstop");
  struct Pair {
    std::string start;
    Json args;
    std::string stop;
    // What the run tells when it ends on its own here, on a busy machine
    // before a stop in the next write can come: nothing for those that run
    // until stopped.
    std::vector<std::string> own_end = {};
  };
  const std::vector<Pair> pairs = {
      {"syslog_start", {{"port", 0}}, "syslog_stop"},
      {"tftp_start", {{"dir", dir}, {"port", 0}, {"writable", true}}, "tftp_stop"},
      {"start_ping", {{"options", {{"host", lo}}}}, "stop_ping"},
      {"start_traceroute", {{"options", {{"host", lo}}}}, "stop_traceroute", {"traceroute://stopped"}},
      {"start_mtr", {{"target", lo}, {"options", {{"maxTtl", 2}}}}, "stop_mtr"},
      {"start_discovery", Json::object(), "stop_discovery", {"discovery://error"}},
      {"beam_start_share", {{"payload", "x"}, {"name", "n"}}, "beam_stop_share"},
      {"beam_listen_nearby", Json::object(), "beam_stop_listening"},
  };
  // Every stream the table names is in this one.
  Catalogue catalogue;
  register_all_commands(catalogue);
  for (const auto& name : catalogue.names()) {
    const CommandRow* row = catalogue.find(name);
    if (!row->streams || row->stop == "terminal_end_all") continue;
    EXPECT_TRUE(std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.start == name; }))
        << name;
  }
  testkit::NetNs ns("vx-startstop");
  ns.must("ip link set lo up");
  testkit::CmdHost host(ns.exec_prefix());
  for (const bool one_write : {true, false}) {
    for (const auto& p : pairs) {
      SCOPED_TRACE(p.start + (one_write ? " and its stop in one write" : " and its stop in the next write"));
      auto own_ends = [&](const std::vector<testkit::RecordedEvent>& events) {
        return std::count_if(events.begin(), events.end(), [&](const auto& e) {
          return std::find(p.own_end.begin(), p.own_end.end(), e.name) != p.own_end.end();
        });
      };
      const auto ends_before = own_ends(host.events().events());
      std::uint64_t start = 0, stop = 0;
      if (one_write) {
        auto ids = host.send_together({{p.start, p.args}, {p.stop, Json::object()}});
        start = ids[0];
        stop = ids[1];
      } else {
        start = host.send(p.start, p.args);
        stop = host.send(p.stop);
      }
      Answer started = host.wait_answer(start, 30s);
      Answer stopped = host.wait_answer(stop, 30s);
      ASSERT_NE(started.error, "<test: no answer in time>");
      ASSERT_TRUE(stopped.ok) << stopped.error;
      if (started.ok && stopped.value == Json({{"stopped", false}}) && !p.own_end.empty()) {
        // Ended on its own before the stop: it tells its end.
        EXPECT_TRUE(
            host.events().wait_until([&](const auto& events) { return own_ends(events) > ends_before; }, 30s))
            << "the stop found nothing running, and the run told no end of its own";
      } else {
        EXPECT_EQ(stopped.value, Json({{"stopped", started.ok}})) << started.error;
      }
      const CommandRow* row = catalogue.find(p.start);
      if (!row->prelude && row->kind == CommandKind::Task) {
        EXPECT_GT(host.answered_as(stop), host.answered_as(start));
      }
      Answer again = host.call(p.stop);
      EXPECT_EQ(again.value, Json({{"stopped", false}})) << again.error;
    }
  }
  EXPECT_EQ(host.call("tftp_status").value, Json({{"running", false}}));
  EXPECT_EQ(host.close_and_wait(), 0);
  std::filesystem::remove_all(dir);
}

// With no descriptor to spare, a call that fails says so and names the file
// it could not open, rather than blaming the LAN, the file's contents or
// nothing at all.
TEST(CmdHost, FailuresForWantOfDescriptorsNameTheCause) {
  const std::string cause = ": Too many open files (os error 24)";
  const struct Row {
    std::string cmd;
    Json args;
    std::string names;  // what the error says before the cause
  } rows[] = {
      {"lan_discover", {{"timeoutMs", 200}}, "Could not open mDNS or SSDP sockets"},
      {"terminal_forget_hostkey",
       {{"host", "a"}, {"port", 22}, {"fingerprint", "SHA256:x"}},
       "known_hosts.json"},
      {"vault_init", {{"master", "correct horse battery staple"}}, "vault.db"},
      {"wifi_scan", Json::object(), "could not open a generic netlink socket"},
  };
  std::size_t failed = 0;
  for (int limit : {5, 6}) {
    testkit::CmdHost host({"prlimit", "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit)});
    std::vector<std::uint64_t> ids;
    for (const auto& r : rows) ids.push_back(host.send(r.cmd, r.args));
    for (std::size_t i = 0; i < ids.size(); ++i) {
      Answer a = host.wait_answer(ids[i], 30s);
      ASSERT_NE(a.error, "<test: no answer in time>") << rows[i].cmd;
      if (a.ok) continue;
      ++failed;
      EXPECT_NE(a.error.find(rows[i].names + cause), std::string::npos)
          << rows[i].cmd << " under " << limit << ": " << a.error;
    }
    EXPECT_EQ(host.close_and_wait(), 0);
  }
  EXPECT_GT(failed, 0u) << "no call ran short of descriptors";
}

// A hosts file that never finishes reading (a FIFO no one writes) holds no
// call past its own limit: every command that reads the system's name files
// before its lookup answers, in words. In a namespace of its own, the FIFO
// mounted over /etc/hosts for the host alone.
TEST(CmdHost, CallsKeepTheirLimitWhenTheHostsFileNeverEnds) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for namespaces";
  const std::string dir = testkit::make_temp_dir("vx-hostsfifo");
  ASSERT_EQ(::mkfifo((dir + "/hosts").c_str(), 0644), 0);
  testkit::NetNs ns("vx-hostsfifo");
  ns.must("ip link set lo up");
  auto prefix = ns.exec_prefix();
  prefix.insert(prefix.end(),
                {"unshare", "-m", "sh", "-c", "mount --bind \"$1\" /etc/hosts && shift && exec \"$@\"", "sh",
                 dir + "/hosts"});
  const struct Row {
    std::string cmd;
    Json args;
    std::string says;
  } rows[] = {
      {"dns_lookup", {{"host", "localhost"}, {"record", "A"}}, "could not be read within"},
      {"tls_inspect", {{"host", "localhost"}, {"port", 1}}, "Could not resolve localhost within"},
      {"port_scan",
       {{"target", "localhost"}, {"ports", {1}}, {"timeoutMs", 500}},
       "Could not resolve localhost within"},
      {"start_traceroute", {{"options", {{"host", "localhost"}}}}, "Could not resolve localhost within"},
      {"start_mtr",
       {{"target", "localhost"}, {"options", {{"maxTtl", 2}}}},
       "Could not resolve localhost within"},
      {"ping_check", {{"host", "localhost"}}, "Ping timed out"},
  };
  testkit::CmdHost host(prefix);
  std::vector<std::uint64_t> ids;
  for (const auto& r : rows) ids.push_back(host.send(r.cmd, r.args));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    Answer a = host.wait_answer(ids[i], 60s);
    ASSERT_NE(a.error, "<test: no answer in time>") << rows[i].cmd;
    EXPECT_FALSE(a.ok) << rows[i].cmd;
    EXPECT_NE(a.error.find(rows[i].says), std::string::npos) << rows[i].cmd << ": " << a.error;
  }
  EXPECT_EQ(host.close_and_wait(), 0);
  std::filesystem::remove_all(dir);
}

// Every stop says whether it stopped something, in one shape: with nothing
// started, and after a start that failed, {"stopped": false} and no end
// told; after a start that runs, {"stopped": true} and its end told once.
// In a namespace of its own: the beam binds its fixed port, and a dropped
// address keeps traceroute waiting.
TEST(CmdHost, StopsSayWhetherSomethingRan) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  const std::string dir = testkit::make_temp_dir("vx-stops");
  const std::string lo = "127.0.0.1";
  const std::string silent = "127.9.9.9";
  constexpr int kTakenPort = 5514;
  struct Start {
    std::string cmd;
    Json args;
  };
  const struct Row {
    std::string stop;
    Json stop_args;
    std::optional<Start> runs;   // a start that runs until stopped
    std::optional<Start> fails;  // a start that fails (with no ping or traceroute to run)
    std::string fail_event;      // what a start that fails later tells first
    std::string end;             // the end a stop of a running start tells
  } rows[] = {
      {"stop_ping",
       {},
       Start{"start_ping", {{"options", {{"host", lo}}}}},
       Start{"start_ping", {{"options", {{"host", lo}}}}},
       "",
       "ping://stopped"},
      {"stop_traceroute",
       {},
       Start{"start_traceroute", {{"options", {{"host", silent}}}}},
       Start{"start_traceroute", {{"options", {{"host", lo}}}}},
       "",
       "traceroute://stopped"},
      {"stop_mtr",
       {},
       Start{"start_mtr", {{"target", lo}, {"options", {{"maxTtl", 2}}}}},
       Start{"start_mtr", {{"target", "no-such-host.invalid"}, {"options", Json::object()}}},
       "",
       "mtr://stopped"},
      {"stop_discovery",
       {},
       std::nullopt,
       Start{"start_discovery", {{"interface", "vx-none0"}}},
       "discovery://error",
       "discovery://stopped"},
      {"beam_stop_share",
       {},
       Start{"beam_start_share", {{"payload", "x"}, {"name", "n"}}},
       std::nullopt,
       "",
       ""},
      {"beam_stop_listening",
       {},
       Start{"beam_listen_nearby", Json::object()},
       Start{"beam_listen_nearby", Json::object()},
       "",
       ""},
      {"syslog_stop",
       {},
       Start{"syslog_start", {{"port", 0}}},
       Start{"syslog_start", {{"port", kTakenPort}}},
       "",
       "syslog://stopped"},
      {"tftp_stop",
       {},
       Start{"tftp_start", {{"dir", dir}, {"port", 0}, {"writable", false}}},
       Start{"tftp_start", {{"dir", dir + "/none"}, {"port", 0}, {"writable", false}}},
       "",
       ""},
      {"terminal_end_all",
       {},
       Start{"terminal_connect_serial", {{"paneId", "a"}, {"path", dir + "/dev"}, {"baud", 9600}}},
       Start{"terminal_connect_serial", {{"paneId", "a"}, {"path", dir + "/none"}, {"baud", 9600}}},
       "terminal://closed",
       "terminal://closed"},
      {"terminal_disconnect",
       {{"paneId", "b"}},
       Start{"terminal_connect_serial", {{"paneId", "b"}, {"path", dir + "/dev"}, {"baud", 9600}}},
       Start{"terminal_connect_serial", {{"paneId", "b"}, {"path", dir + "/none"}, {"baud", 9600}}},
       "terminal://closed",
       "terminal://closed"},
  };
  // Every stop the table names is a row here.
  Catalogue catalogue;
  register_all_commands(catalogue);
  for (const auto& name : catalogue.names()) {
    const CommandRow* row = catalogue.find(name);
    if (!row->streams) continue;
    EXPECT_TRUE(std::any_of(std::begin(rows), std::end(rows), [&](const Row& r) {
      return r.stop == row->stop;
    })) << row->stop;
  }

  testkit::NetNs ns("vx-stops");
  // The share announces itself by broadcast, which needs a route.
  ns.must("ip link set lo up && ip route add default dev lo");
  // Probes to this address are dropped: traceroute waits on every one.
  ns.must(
      "nft add table inet vxstops && nft 'add chain inet vxstops in { type filter hook input priority 0; }' "
      "&& nft add rule inet vxstops in ip daddr " +
      silent + " drop");
  // The ports the failing starts find taken.
  auto beam_port = ns.exec_prefix();
  beam_port.insert(beam_port.end(), {"socat", "-u", "UDP4-RECV:8282", "/dev/null"});
  auto syslog_port = ns.exec_prefix();
  syslog_port.insert(syslog_port.end(),
                     {"socat", "-u", "UDP4-RECV:" + std::to_string(kTakenPort), "/dev/null"});
  SpawnOptions quiet{Stdio::Null, Stdio::Null, Stdio::Null, {}};
  auto pty = testkit::start(
      {"socat", "pty,raw,echo=0,link=" + dir + "/dev", "pty,raw,echo=0,link=" + dir + "/peer"}, quiet);
  ASSERT_TRUE(pty);
  for (int i = 0; i < 500 && !std::filesystem::exists(dir + "/dev"); ++i) std::this_thread::sleep_for(10ms);

  // A stop tells an end before it answers.
  auto no_end_told = [&](testkit::CmdHost& host, const Row& r, const std::string& when) {
    const std::size_t ends = r.end.empty() ? 0 : host.events().count(r.end);
    Answer a = host.call(r.stop, r.stop_args.is_null() ? Json::object() : r.stop_args);
    ASSERT_TRUE(a.ok) << r.stop << " " << when << ": " << a.error;
    EXPECT_EQ(a.value, Json({{"stopped", false}})) << r.stop << " " << when;
    if (!r.end.empty()) {
      EXPECT_EQ(host.events().count(r.end), ends) << r.stop << " " << when;
    }
  };

  {
    testkit::CmdHost host(ns.exec_prefix());
    for (const auto& r : rows) no_end_told(host, r, "with nothing started");
    EXPECT_EQ(host.close_and_wait(), 0);
  }
  {
    // No ping or traceroute program to start, the ports taken.
    std::filesystem::create_directory(dir + "/bin");
    auto beam = testkit::start(beam_port, quiet);
    auto syslog = testkit::start(syslog_port, quiet);
    ASSERT_TRUE(beam && syslog);
    for (int port : {8282, kTakenPort}) {
      auto bound = [&] { return !ns.run("ss -Huln sport = :" + std::to_string(port)).out.empty(); };
      for (int i = 0; i < 500 && !bound(); ++i) std::this_thread::sleep_for(10ms);
    }
    testkit::CmdHost host(ns.exec_prefix(), {"PATH=" + dir + "/bin"});
    for (const auto& r : rows) {
      if (!r.fails) continue;
      SCOPED_TRACE(r.fails->cmd + " that fails");
      const std::size_t failures = r.fail_event.empty() ? 0 : host.events().count(r.fail_event);
      Answer started = host.call(r.fails->cmd, r.fails->args);
      if (r.fail_event.empty()) {
        ASSERT_FALSE(started.ok) << started.value;
      } else {
        ASSERT_TRUE(started.ok) << started.error;
        ASSERT_TRUE(host.events().wait_for_count(r.fail_event, failures + 1, 10s));
      }
      no_end_told(host, r, "after a start that failed");
    }
    EXPECT_EQ(host.close_and_wait(), 0);
    beam->kill_and_reap();
    syslog->kill_and_reap();
  }
  // Starts that fail for want of descriptors, wherever they fail: before
  // their task runs or in it.
  std::size_t failed = 0;
  for (int limit = 5; limit <= 9; ++limit) {
    auto prefix = ns.exec_prefix();
    prefix.insert(prefix.end(),
                  {"prlimit", "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit)});
    testkit::CmdHost host(prefix);
    for (const auto& r : rows) {
      if (r.stop != "stop_ping" && r.stop != "stop_traceroute" && r.stop != "stop_mtr") continue;
      Answer started = host.call(r.runs->cmd, r.runs->args);
      if (started.ok) {
        (void)host.call(r.stop);
        continue;
      }
      ++failed;
      no_end_told(host, r, "after a start that failed under " + std::to_string(limit) + " descriptors");
    }
    EXPECT_EQ(host.close_and_wait(), 0);
  }
  EXPECT_GT(failed, 0u) << "no start ran short of descriptors";
  {
    testkit::CmdHost host(ns.exec_prefix());
    for (const auto& r : rows) {
      if (!r.runs) continue;
      SCOPED_TRACE(r.runs->cmd + " that runs");
      Answer started = host.call(r.runs->cmd, r.runs->args);
      ASSERT_TRUE(started.ok) << started.error;
      if (r.runs->cmd == "terminal_connect_serial") {
        const std::size_t panes = r.stop == "terminal_end_all" ? 1 : 2;
        ASSERT_TRUE(host.events().wait_for_count("terminal://connected", panes, 10s));
      }
      const std::size_t ends = r.end.empty() ? 0 : host.events().count(r.end);
      Answer a = host.call(r.stop, r.stop_args.is_null() ? Json::object() : r.stop_args);
      ASSERT_TRUE(a.ok) << a.error;
      EXPECT_EQ(a.value, Json({{"stopped", true}})) << r.stop;
      if (!r.end.empty()) {
        EXPECT_TRUE(host.events().wait_for_count(r.end, ends + 1, 10s)) << r.end;
      }
      // A second stop finds nothing, and tells no second end.
      Answer again = host.call(r.stop, r.stop_args.is_null() ? Json::object() : r.stop_args);
      EXPECT_EQ(again.value, Json({{"stopped", false}})) << r.stop;
      if (!r.end.empty()) {
        EXPECT_EQ(host.events().count(r.end), ends + 1) << r.end;
      }
    }
    EXPECT_EQ(host.close_and_wait(), 0);
  }
  pty->kill_and_reap();
  std::filesystem::remove_all(dir);
}

// A check that cannot run for want of descriptors says so, in the system's
// words, and never calls a working peer unreachable: two listening ports and
// three STUN servers, asked under a few descriptors and under enough.
TEST(CmdHost, ChecksShortOfDescriptorsSayWhy) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-fdcheck");
  ns.must("ip link set lo up");
  ns.must(
      "for p in 8001 8002; do nohup socat TCP4-LISTEN:$p,bind=127.0.0.1,reuseaddr,fork /dev/null >/dev/null "
      "2>&1 & done;"
      " nohup turnserver -n --stun-only --no-cli --no-tls --no-dtls --no-stdout-log -l /dev/null"
      " -L 127.0.0.1 -L 127.0.0.2 -L 127.0.0.3 -p 3478 >/dev/null 2>&1 &"
      " for n in $(seq 200); do [ $(ss -Hlun | grep -c ':3478 ') -ge 3 ] && [ $(ss -Hltn | grep -c ':800[12] "
      "') "
      "-ge 2 ] && exit 0; sleep 0.05; done; exit 1");
  auto endpoint = [](const std::string& id, int port) {
    return Json{{"id", id}, {"label", id}, {"host", "127.0.0.1"}, {"port", port}, {"proto", "tcp"}};
  };
  const Json reach = {{"targets", {endpoint("a", 8001), endpoint("b", 8002)}}};
  const Json stun = {{"servers", {"127.0.0.1:3478", "127.0.0.2:3478", "127.0.0.3:3478"}}, {"count", 2}};
  const std::string shortage = "Too many open files (os error 24)";
  std::size_t short_of = 0, answered = 0;
  for (int limit : {5, 6, 7, 8, 1024}) {
    SCOPED_TRACE("under " + std::to_string(limit) + " descriptors");
    auto prefix = ns.exec_prefix();
    prefix.insert(prefix.end(),
                  {"prlimit", "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit)});
    testkit::CmdHost host(prefix);
    Answer r = host.call("vc_reachability", reach);
    Answer s = host.call("vc_stun_probe", stun);
    for (const Answer* a : {&r, &s}) {
      if (a->ok) {
        ++answered;
        continue;
      }
      ++short_of;
      EXPECT_NE(a->error.find(shortage), std::string::npos) << a->error;
    }
    if (r.ok) {
      for (const auto& row : r.value) EXPECT_TRUE(row.value("reachable", false)) << row;
    }
    if (s.ok) {
      for (const auto& row : s.value["servers"]) EXPECT_TRUE(row.value("reachable", false)) << row;
      EXPECT_NE(s.value.value("nat", ""), "blocked");
    }
    if (limit == 1024) {
      EXPECT_TRUE(r.ok && s.ok) << r.error << s.error;
    }
    EXPECT_EQ(host.close_and_wait(), 0);
  }
  EXPECT_GT(short_of, 0u) << "no check ran short of descriptors";
}

// One rule for every host field, before anything goes out: what cannot be a
// host is refused in the same words by every tool that takes one; a zone
// passes only where the tool connects to the address itself. In a namespace
// of its own, where nothing answers.
TEST(CmdHost, WhatCannotBeAHostIsRefusedByEveryTool) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-hostrule");
  ns.must("ip link set lo up");
  const std::string data = testkit::make_temp_dir("vx-hostrule");
  testkit::CmdHost host(ns.exec_prefix(), {"XDG_DATA_HOME=" + data});
  ASSERT_TRUE(host.call("vault_init", Json{{"master", "correct horse battery"}}).ok);
  auto calls = [](const std::string& h) {
    const Json endpoint = {{"id", "a"}, {"label", "a"}, {"host", h}, {"port", 1}, {"proto", "tcp"}};
    const Json connection = {{"name", "n"}, {"protocol", "ssh"}, {"host", h},
                             {"port", 22},  {"username", "u"},   {"authKind", "password"}};
    return std::vector<std::pair<std::string, Json>>{
        {"dns_lookup", {{"host", h}, {"record", "A"}, {"server", "127.0.0.1"}}},
        {"start_ping", {{"options", {{"host", h}, {"count", 1}}}}},
        {"ping_check", {{"host", h}}},
        {"start_traceroute", {{"options", {{"host", h}}}}},
        {"start_mtr", {{"target", h}, {"options", {{"maxTtl", 1}}}}},
        {"port_scan", {{"target", h}, {"ports", {1}}, {"timeoutMs", 100}}},
        {"tls_inspect", {{"host", h}, {"port", 1}}},
        {"whois_lookup", {{"query", h}}},
        {"vc_reachability", {{"targets", {endpoint}}}},
        {"vc_stun_probe", {{"servers", {h + ":3478"}}, {"count", 1}}},
        {"save_connection", {{"connection", connection}}},
    };
  };
  for (const std::string bad : {"exa mple.test", "a..b", "-x.test", "x_.test:80", "a\\.b"}) {
    for (const auto& [cmd, args] : calls(bad)) {
      Answer a = host.call(cmd, args);
      // A leading "-" keeps the words the programs' tools had for it.
      const std::string want =
          bad[0] == '-' && (cmd == "start_ping" || cmd == "ping_check" || cmd == "start_traceroute")
              ? "Host must not begin with \"-\""
              : "Invalid domain name: " + bad;
      EXPECT_EQ(a.error, want) << cmd << " " << bad;
    }
  }
  // A zone means nothing to a question, a registry or MTR's probes; the
  // tools that connect to the address take it.
  const std::set<std::string> no_zone = {"dns_lookup", "whois_lookup", "start_mtr"};
  for (const auto& [cmd, args] : calls("fe80::1%lo")) {
    Answer a = host.call(cmd, args);
    if (no_zone.count(cmd))
      EXPECT_EQ(a.error, "Invalid domain name: fe80::1%lo") << cmd;
    else
      EXPECT_EQ(a.error.find("Invalid domain name"), std::string::npos) << cmd << ": " << a.error;
  }
  (void)host.call("stop_ping");
  (void)host.call("stop_traceroute");
  // The sweep's ports are held to the page's rule, and so are the scan's.
  EXPECT_EQ(host.call("subnet_sweep", Json{{"cidr", "127.0.0.1/32"}, {"ports", {22, 0}}}).error,
            "Ports must be 1–65535: 0");
  EXPECT_EQ(host.call("port_scan", Json{{"target", "127.0.0.1"}, {"ports", {0}}, {"timeoutMs", 100}}).error,
            "Ports must be 1–65535: 0");
  EXPECT_EQ(host.close_and_wait(), 0);
  std::filesystem::remove_all(data);
}
