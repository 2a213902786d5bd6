// The dispatcher's call conventions, through the real dispatcher with
// commands shaped like the real ones.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "core/events.hpp"
#include "testkit/testkit.hpp"
#include "util/text.hpp"

using namespace vx;

namespace {

// The state type the catalogue is given. Tests compare pointers to it to tell one application's
// object from another's.
struct FakeManager {
  int runs = 0;
};
// Kept out of register_fakes on purpose: looking it up must find null, and a command asking for it
// must be answered with an error. Being in the anonymous namespace, it also gives the display name
// tests a qualified name.
struct UnnamedState {};

// Bodies come first and their rows after, tied only by the command's name. The two must agree on
// each argument's name, type and optionality, since a read the row does not declare ends a test
// build. Changing a read here means changing its row below. stop_ping has no argument list because
// its body reads none.
void register_fakes(Catalogue& c) {
  c.state<FakeManager>();
  c.task("tls_inspect", [](Invocation& inv) -> Json {
    auto host = command_arg_string(inv, "host");
    auto port = command_arg_u16(inv, "port");
    return Json{{"host", host}, {"port", port}};
  });
  c.task("ping_check", [](Invocation& inv) -> Json { return command_arg_string(inv, "host"); });
  c.quick("wake_on_lan", [](Invocation& inv) -> Json {
    auto mac = command_arg_string(inv, "mac");
    // An absent broadcast and an explicit null both come back empty. The answer writes null for
    // either, so the two payloads expect the same text.
    auto b = command_arg_optional_string(inv, "broadcast");
    return Json{{"mac", mac}, {"broadcast", b ? Json(*b) : Json(nullptr)}};
  });
  // Reads no argument, so it accepts a payload with unknown keys and even a raw bytes payload.
  c.quick("stop_ping", [](Invocation& inv) -> Json {
    inv.state<FakeManager>();
    return nullptr;
  });
  c.quick("copy_text", [](Invocation& inv) -> Json { return command_arg_string(inv, "text"); });
  c.quick("save_connection", [](Invocation& inv) -> Json {
    // The record may arrive as an object or as an array. The reads below keep the order of the
    // row's fields, which is also the order of the array in the test:
    // [null,"n","ssh","h",22,"u","k"] gives a null id, name n, and so on to authKind k.
    auto r = command_arg_record(inv, "connection", "ConnectionInput");
    Json out = Json::object();
    auto id = r.optional_string("id");
    out["id"] = id ? Json(*id) : Json(nullptr);
    out["name"] = r.string("name");
    out["protocol"] = r.string("protocol");
    out["host"] = r.string("host");
    out["port"] = r.u16("port");
    out["username"] = r.string("username");
    out["authKind"] = r.string("authKind");
    return out;
  });
  c.task("port_scan", [](Invocation& inv) -> Json {
    // The value is dropped; the read is there so that the argument is checked like the others.
    command_arg_string(inv, "target");
    auto ports = read_ports_arg(inv, "ports");
    // Takes the full unsigned 64-bit range: 18446744073709551615 must come back digit for digit,
    // which a detour through a double would lose.
    auto t = read_u64_arg(inv, "timeoutMs");
    return Json{{"ports", ports}, {"timeoutMs", t}};
  });
  c.quick("parse_ports_spec", [](Invocation& inv) -> Json {
    // Thrown before any argument is read, so the answer is the system's own text. On Linux 13 is
    // EACCES, hence "Permission denied (os error 13)".
    throw CommandError::os(13);
    return command_arg_string(inv, "spec");
  });
  // Answers the number of bytes, not the bytes. Each element must fit a u8, so [0,255,256] fails
  // on its third.
  c.task("save_binary_file", [](Invocation& inv) -> Json { return command_arg_bytes(inv, "data").size(); });
  c.row("tls_inspect").args({arg::text("host"), arg::u16("port")});
  c.row("ping_check").args({arg::text("host")});
  c.row("wake_on_lan").args({arg::text("mac"), arg::opt(arg::text("broadcast"))});
  c.row("copy_text").args({arg::text("text")});
  // Only id is optional. Leaving out host is refused as a missing field, while leaving out id
  // yields null.
  c.row("save_connection")
      .args(
          {arg::record("connection", "ConnectionInput",
                       {arg::opt(arg::text("id")), arg::text("name"), arg::text("protocol"),
                        arg::text("host"), arg::u16("port"), arg::text("username"), arg::text("authKind")})});
  c.row("port_scan").args({arg::text("target"), arg::u16_list("ports"), arg::u64("timeoutMs")});
  c.row("parse_ports_spec").args({arg::text("spec")});
  c.row("save_binary_file").args({arg::bytes("data")});
}

// One call and its outcome. The whole text is compared, so a successful row must list its keys in
// the order the body inserts them, and an error must match to the last character.
struct Row {
  const char* name;
  const char* payload;
  bool ok;
  const char* expect;  // error text, or JSON of the result
};

}  // namespace

TEST(Dispatcher, ArgumentConventions) {
  testkit::Harness h(register_fakes);
  // Numbers are judged by how they are written as well as by value: 4.43e2 equals 443 but is
  // refused as floating point, and 1e3 is refused as a u64. A repeated key is an error both at the
  // top level and inside a record, while an unknown record field such as x is ignored. Command
  // names match exactly, so Stop_ping is not found though stop_ping is registered.
  const Row rows[] = {
      {"tls_inspect", R"({"host":"a","port":443})", true, R"({"host":"a","port":443})"},
      {"tls_inspect", R"({"host":"a","port":70000})", false,
       "invalid args `port` for command `tls_inspect`: invalid value: integer `70000`, expected u16"},
      {"tls_inspect", R"({"host":"a","port":443.5})", false,
       "invalid args `port` for command `tls_inspect`: invalid type: floating point `443.5`, expected u16"},
      {"tls_inspect", R"({"host":"a","port":4.43e2})", false,
       "invalid args `port` for command `tls_inspect`: invalid type: floating point `443.0`, expected u16"},
      {"tls_inspect", R"({"host":"a","port":-1})", false,
       "invalid args `port` for command `tls_inspect`: invalid value: integer `-1`, expected u16"},
      {"tls_inspect", R"({"host":"a","port":"443"})", false,
       "invalid args `port` for command `tls_inspect`: invalid type: string \"443\", expected u16"},
      {"tls_inspect", R"({"host":null,"port":1})", false,
       "invalid args `host` for command `tls_inspect`: invalid type: null, expected a string"},
      {"tls_inspect", R"({"host":"a","host":"b","port":1})", false,
       "invalid args `host` for command `tls_inspect`: duplicate field `host`"},
      {"ping_check", "{}", false,
       "invalid args `host` for command `ping_check`: command ping_check missing required key host"},
      {"ping_check", "[1,2]", false,
       "invalid args `host` for command `ping_check`: command ping_check missing required key host"},
      {"wake_on_lan", R"({"mac":"m","broadcast":null})", true, R"({"mac":"m","broadcast":null})"},
      {"wake_on_lan", R"({"mac":"m"})", true, R"({"mac":"m","broadcast":null})"},
      {"wake_on_lan", R"({"mac":"m","broadcast":5})", false,
       "invalid args `broadcast` for command `wake_on_lan`: invalid type: integer `5`, expected a string"},
      {"save_connection",
       R"({"connection":{"name":"n","protocol":"ssh","port":22,"username":"u","authKind":"password"}})",
       false, "invalid args `connection` for command `save_connection`: missing field `host`"},
      {"save_connection",
       R"({"connection":{"name":"n","protocol":"ssh","host":"h","port":22,"username":"u","authKind":"k","x":1}})",
       true, R"({"id":null,"name":"n","protocol":"ssh","host":"h","port":22,"username":"u","authKind":"k"})"},
      {"save_connection",
       R"({"connection":{"id":null,"name":"n","name":"m","protocol":"ssh","host":"h","port":22,"username":"u","authKind":"k"}})",
       false, "invalid args `connection` for command `save_connection`: duplicate field `name`"},
      {"save_connection", R"({"connection":[null,"n","ssh","h",22,"u","k"]})", true,
       R"({"id":null,"name":"n","protocol":"ssh","host":"h","port":22,"username":"u","authKind":"k"})"},
      {"save_connection", R"({"connection":"x"})", false,
       "invalid args `connection` for command `save_connection`: invalid type: string \"x\", expected struct "
       "ConnectionInput"},
      {"port_scan", R"({"target":"t","ports":[1,1,65535],"timeoutMs":18446744073709551615})", true,
       R"({"ports":[1,1,65535],"timeoutMs":18446744073709551615})"},
      {"port_scan", R"({"target":"t","ports":[1,65536],"timeoutMs":1})", false,
       "invalid args `ports` for command `port_scan`: invalid value: integer `65536`, expected u16"},
      {"port_scan", R"({"target":"t","ports":[],"timeoutMs":1e3})", false,
       "invalid args `timeoutMs` for command `port_scan`: invalid type: floating point `1000.0`, expected "
       "u64"},
      {"save_binary_file", R"({"data":[0,255,256]})", false,
       "invalid args `data` for command `save_binary_file`: invalid value: integer `256`, expected u8"},
      {"parse_ports_spec", R"({"spec":"1"})", false, "Permission denied (os error 13)"},
      {"stop_ping", R"({"anything":1})", true, "null"},
      {"stop_mtR", "{}", false, "Command stop_mtR not found"},
      {"stop_mt", "{}", false, "Command stop_mt not found"},
      {"terminal_connect_serialX", "{}", false, "Command terminal_connect_serialX not found"},
      {"Stop_ping", "{}", false, "Command Stop_ping not found"},
      {"abcdefghijklmnopqrst", "{}", false, "Command abcdefghijklmnopqrst not found"},
  };
  for (const auto& r : rows) {
    // Names the row in a failure, as all rows share the same checks.
    SCOPED_TRACE(std::string(r.name) + " " + r.payload);
    Answer a = h.call(r.name, r.payload);
    EXPECT_EQ(a.ok, r.ok) << a.error;
    if (r.ok)
      EXPECT_EQ(dump_json(a.value), r.expect);
    else
      EXPECT_EQ(a.error, r.expect);
  }
}

TEST(Dispatcher, RawBytesPayload) {
  testkit::Harness h(register_fakes);
  // Works for quick commands only. The responder writes to a local of this lambda by reference,
  // which holds because a quick command answers before dispatch() returns. A task could answer
  // after that local is gone.
  auto call_bytes = [&](const char* name) {
    CommandCall c;
    c.name = name;
    // No JSON value at all: this is how a call carrying raw bytes looks to the argument readers.
    // The failure shows only when an argument is read, so stop_ping succeeds and copy_text does
    // not.
    c.payload = std::nullopt;
    Answer got;
    c.responder = [&](Answer a) { got = std::move(a); };
    h.dispatcher->dispatch(std::move(c));
    return got;
  };
  EXPECT_TRUE(call_bytes("stop_ping").ok);
  Answer a = call_bytes("copy_text");
  EXPECT_EQ(a.error,
            "invalid args `text` for command `copy_text`: command copy_text expected a value for key text "
            "but the IPC "
            "call used a bytes payload");
}

TEST(Dispatcher, QuickAnswersInsideTheCallTaskLater) {
  testkit::Harness h(register_fakes);
  bool answered = false;
  CommandCall q;
  q.name = "stop_ping";
  q.responder = [&](Answer) { answered = true; };
  // True means that the command is known, not that it succeeded: ping_check below also gives true,
  // though its answer is an error.
  EXPECT_TRUE(h.dispatcher->invoke_handler(std::move(q)));
  // Checked without waiting, because a quick command must have answered by the time the handler
  // returns.
  EXPECT_TRUE(answered);

  // Atomic because the task's answer may come from another thread while this one polls. A counter
  // rather than a flag, so that a second answer would show.
  std::atomic<int> answers{0};
  CommandCall t;
  t.name = "ping_check";
  // An empty object lacks the required host, so the task fails; it must still answer, and once.
  t.payload = Json::object();
  t.responder = [&](Answer a) {
    EXPECT_FALSE(a.ok);
    answers++;
  };
  EXPECT_TRUE(h.dispatcher->invoke_handler(std::move(t)));
  ASSERT_TRUE(testkit::eventually([&] { return answers > 0; }));
  EXPECT_EQ(answers, 1);

  CommandCall unknown;
  unknown.name = "nope_nope_nope";
  bool called = false;
  unknown.responder = [&](Answer) { called = true; };
  // For an unknown name the handler returns false and leaves the responder uncalled, so the caller
  // can deal with the call itself. Calls through the harness get a "not found" answer instead, as
  // the table of conventions shows.
  EXPECT_FALSE(h.dispatcher->invoke_handler(std::move(unknown)));
  EXPECT_FALSE(called);
}

// A command that reads an argument its row does not declare, or under
// another type or optionality, stops a test build at once: the listing of
// the table could not be trusted otherwise.
TEST(Dispatcher, ReadsOnlyWhatTheRowDeclares) {
  // The threadsafe style runs the test binary anew for the dying child instead of carrying on from
  // a plain fork, which would be unreliable in a process that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A body's read, the row it is paired with, and the complaint expected. The last is used as a
  // regular expression, which is why literal braces in it are escaped.
  struct Case {
    const char* name;
    std::function<void(Invocation&)> read;
    std::vector<ArgSpec> declared;
    const char* says;
  } cases[] = {
      {"undeclared",
       [](Invocation& inv) { command_arg_string(inv, "host"); },
       {arg::text("target")},
       "reads argument `host` as text; its row declares no such argument"},
      {"other type",
       [](Invocation& inv) { command_arg_u32(inv, "port"); },
       {arg::u16("port")},
       "reads argument `port` as u32; its row declares u16"},
      {"optional as required",
       [](Invocation& inv) { command_arg_string(inv, "server"); },
       {arg::opt(arg::text("server"))},
       "reads argument `server` as text; its row declares optional text"},
      {"record field",
       [](Invocation& inv) { command_arg_record(inv, "options", "PingOptions").string("target"); },
       {arg::record("options", "PingOptions", {arg::text("host")})},
       "reads field `options.target` as text; its row declares no such argument"},
      {"another record",
       [](Invocation& inv) { command_arg_record(inv, "options", "MtrOptions"); },
       {arg::record("options", "PingOptions", {arg::text("host")})},
       "reads argument `options` as record MtrOptions; its row declares PingOptions \\{host: text\\}"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The body refers to the current case by reference; the case outlives this harness, which is
    // rebuilt on each pass.
    testkit::Harness h([&](Catalogue& cat) {
      cat.quick("reads_args",
                [&](Invocation& inv) -> Json {
                  c.read(inv);
                  return nullptr;
                })
          .args(c.declared);
    });
    // The payload holds every top-level argument the cases read, so a missing argument cannot be
    // what stops the command.
    EXPECT_DEATH(h.call("reads_args", R"({"host":"h","target":"t","port":1,"server":"s","options":{}})"),
                 std::string("command reads_args ") + c.says);
  }
}

// An error quotes at most the first hundred characters of any argument,
// whether the reader's reason or the command's own text repeats it, whole or
// trimmed.
TEST(Dispatcher, ErrorsQuoteHugeArgumentsShort) {
  testkit::Harness h([](Catalogue& c) {
    register_fakes(c);
    c.task("whois_lookup", [](Invocation& inv) -> Json {
       // Puts the argument into the command's own words. Trimming makes the quoted text differ
       // from the argument as sent, so shortening has to work for that form too.
       throw CommandError("No server for '" + trim(command_arg_string(inv, "query")) + "'");
     }).args({arg::text("query")});
  });
  // 1 << 20 is 1,048,576 characters, far past the limit of one hundred.
  const std::string big(1 << 20, 'x');
  // The limit counts the argument's characters; the ellipsis comes on top, as a single character.
  const std::string cut = std::string(100, 'x') + "\u2026";
  // The payload is a Json value here, not text, since the huge strings are built at run time. The
  // rows cover a plain argument, an element of a list, and a command's own text with the argument
  // whole and trimmed.
  struct Row {
    const char* name;
    Json payload;
    std::string expect;
  } rows[] = {
      {"tls_inspect", Json{{"host", "a"}, {"port", big}},
       "invalid args `port` for command `tls_inspect`: invalid type: string \"" + cut + "\", expected u16"},
      {"port_scan", Json{{"target", "t"}, {"ports", Json::array({1, big})}, {"timeoutMs", 1}},
       "invalid args `ports` for command `port_scan`: invalid type: string \"" + cut + "\", expected u16"},
      {"whois_lookup", Json{{"query", big}}, "No server for '" + cut + "'"},
      {"whois_lookup", Json{{"query", "  " + big + "\n"}}, "No server for '" + cut + "'"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Answer a = h.call_json(r.name, r.payload);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, r.expect);
  }
}

TEST(Registry, NamedStatesMadeOnceAndDuplicateRefused) {
  Catalogue c;
  register_fakes(c);
  c.state<FakeManager>();  // a second tool naming the same state shares it
  auto app = make_app(c, nullptr);
  auto manager = app->states().find<FakeManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(app->states().find<UnnamedState>(), nullptr);
  // The first application is still alive, so its manager's address cannot be reused by the second
  // and the comparison is sound.
  auto other = make_app(c, nullptr)->states().find<FakeManager>();
  EXPECT_TRUE(other && other != manager) << "each application has its own";
  // try_manage() reports a duplicate by returning false and leaves the first object in place, as
  // the next line checks. manage() treats the same duplicate as fatal and ends the process, hence
  // the death test below.
  EXPECT_FALSE(app->states().try_manage(std::make_shared<FakeManager>()));
  EXPECT_EQ(app->states().find<FakeManager>(), manager);
  EXPECT_EQ(type_display_name(typeid(UnnamedState)), "(anonymous namespace)::UnnamedState");
  EXPECT_DEATH(app->states().manage(std::make_shared<FakeManager>()),
               "state for type '.*FakeManager' is already being managed");
}

TEST(Registry, StateNoToolNamedAnswersTheCall) {
  testkit::Harness h([](Catalogue& c) {
    c.quick("needs_unnamed", [](Invocation& inv) -> Json {
      // Asking for a state the application does not have ends the command here, and the caller
      // gets an error answer; the process goes on, unlike with an undeclared argument.
      inv.state<UnnamedState>();
      return nullptr;
    });
  });
  Answer a = h.call("needs_unnamed");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error,
            "state not managed for field `state` on command `needs_unnamed`: no state of type "
            "`(anonymous namespace)::UnnamedState` is registered");
}

TEST(Settings, DefaultUntilSetAndOwnedByEachApp) {
  struct Limits {
    int max = 4;
  };
  auto a = make_app(nullptr);
  auto b = make_app(nullptr);
  // Never set, so the type's own default comes back: a value-initialised Limits, with max 4.
  EXPECT_EQ(a->settings().get<Limits>().max, 4);
  a->settings().set(Limits{1});
  EXPECT_EQ(a->settings().get<Limits>().max, 1);
  // Setting 1 in the first application must leave the second at its default of 4.
  EXPECT_EQ(b->settings().get<Limits>().max, 4);
}

TEST(Settings, NamedByAToolMadeForEachAppAndReplacedByATest) {
  struct Endpoint {
    std::string host = "built-in";
  };
  // Counts runs of the maker below. Declared before the harness because the maker holds it by
  // reference and the harness's catalogue is used again near the end.
  int made = 0;
  testkit::Harness h([&](Catalogue& c) {
    c.quick("read_endpoint", [](Invocation& inv) -> Json { return inv.setting<Endpoint>().host; });
    // The maker runs when an application is made, not when the setting is read: the count is 1
    // before any call and still 1 after one. A second application from the same catalogue brings
    // it to 2.
    c.setting<Endpoint>([&] {
      ++made;
      return Endpoint{"given"};
    });
  });
  EXPECT_EQ(made, 1);
  EXPECT_EQ(h.call("read_endpoint").value, "given");
  EXPECT_EQ(made, 1) << "made once, with the application";
  // Replaces the value in this harness's application only. The catalogue keeps its maker, so the
  // application made below starts from "given" again.
  h.set(Endpoint{"test"});
  EXPECT_EQ(h.call("read_endpoint").value, "test");
  EXPECT_EQ(make_app(h.catalogue, nullptr)->settings().get<Endpoint>().host, "given");
  EXPECT_EQ(made, 2);
}

TEST(Events, NamesValidated) {
  auto sink = std::make_shared<testkit::RecordingSink>();
  auto app = make_app(sink);
  EXPECT_TRUE(emit_string_event(*app, "ping://data", "x"));
  EXPECT_TRUE(emit_empty_event(*app, "deep-link://new_url"));
  EXPECT_TRUE(emit_empty_event(*app, "t\xC3\xA9st://x"));  // Unicode letter
  // A space is refused, as are a dot and the byte 0xFF below, which no valid UTF-8 text contains.
  auto refused = emit_empty_event(*app, "ping://da ta");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, kInvalidEventName);
  EXPECT_FALSE(emit_empty_event(*app, "ping.data"));
  EXPECT_FALSE(emit_empty_event(*app, "ping://\xFF"));
  // Six events were sent and three refused; a refused one must not reach the sink.
  ASSERT_EQ(sink->events().size(), 3u);
  EXPECT_EQ(sink->events()[0].payload, Json("x"));
  // An event without content is delivered with a null payload.
  EXPECT_TRUE(sink->events()[1].payload.is_null());
}

TEST(Events, BackEndListenersRun) {
  auto app = make_app(nullptr);
  std::string got;
  // A listener in the back end receives the payload as JSON text, not as a value. It runs before
  // the emit returns, so the result is checked at once.
  auto id = app->listen("beam://discovered", [&](const std::string& p) { got = p; });
  EXPECT_TRUE(emit_event_value(*app, "beam://discovered", Json{{"name", "n"}}));
  EXPECT_EQ(got, R"({"name":"n"})");
  app->unlisten(id);
  // Cleared so that a listener still attached would show by filling it again. The emit itself
  // succeeds with nobody listening.
  got.clear();
  EXPECT_TRUE(emit_event_value(*app, "beam://discovered", Json{{"name", "m"}}));
  EXPECT_EQ(got, "");
}

// A stop written behind a start that never answers waits for it no longer
// than the bound, then says so in words; the start, once it answers, is
// unaffected.
TEST(Dispatcher, AStopHeldBehindAStuckStartAnswersInWords) {
  // These come before the harness so that they are destroyed after it: both commands hold them by
  // reference.
  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  bool stopped = false;
  testkit::Harness h([&](Catalogue& c) {
    // Waits until the test releases it, standing in for a start that hangs. streams() ties it to
    // stop_stuck, and that tie is what makes the stop wait for this start's answer.
    c.task("start_stuck", [&](Invocation&) -> Json {
       std::unique_lock lk(mu);
       cv.wait(lk, [&] { return released; });
       return 1;
     }).streams("stop_stuck");
    c.quick("stop_stuck", [&](Invocation&) -> Json {
      stopped = true;
      return nullptr;
    });
  });
  std::promise<Answer> started;
  // Sent without waiting, since its answer comes only after the release further down; a blocking
  // call would hang the test here.
  h.call_async("start_stuck", "{}", [&](Answer a) { started.set_value(std::move(a)); });
  auto began = std::chrono::steady_clock::now();
  // Blocks for the whole bound, so this test takes about ten seconds.
  Answer stop = h.call("stop_stuck");
  auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_FALSE(stop.ok);
  EXPECT_EQ(stop.error,
            "The start before stop_stuck has not answered in 10 s; stop again once it has started");
  EXPECT_GE(waited, kStopWaitsForStart);
  // The stop was answered for, not run: its body must not have been entered while the start was
  // pending.
  EXPECT_FALSE(stopped);
  {
    // Changed under the mutex the start waits with. Otherwise the change and its notification
    // could fall between the start's check and its sleep, and the start would never wake.
    std::lock_guard lk(mu);
    released = true;
  }
  cv.notify_all();
  // Waits for the start's own answer, which must still be a success although a stop gave up on it.
  // Only then is the second stop sent, with no start left to wait for.
  EXPECT_TRUE(started.get_future().get().ok);
  // Nothing is held any more: a stop runs at once.
  EXPECT_TRUE(h.call("stop_stuck").ok);
  EXPECT_TRUE(stopped);
}
