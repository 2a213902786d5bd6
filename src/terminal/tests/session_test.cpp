#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "connect_deadline.hpp"
#include "terminal/kinds.hpp"
#include "terminal_fixture.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

// A session kind over a pipe: what the test writes to `peer` is the peer's
// output; input is echoed back; closing `peer` ends the output.
class FakeSession : public NetworkSession {
 public:
  FakeSession() {
    int p[2];
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
    read_end = p[0];
    peer = p[1];
  }
  ~FakeSession() override {
    ::close(read_end);
    if (peer >= 0) ::close(peer);
  }
  Result<void> connect(const PaneEmitter&) override {
    std::unique_lock lk(mu);
    cv.wait(lk, [&] { return released; });
    if (fail) return Error{*fail};
    return {};
  }
  int poll_fd() override { return read_end; }
  bool read_output(bool, std::string& out) override {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(read_end, buf, sizeof buf);
      if (n > 0)
        out.append(buf, static_cast<std::size_t>(n));
      else
        return n < 0;  // 0: writer closed
    }
  }
  void write_input(const std::string& bytes) override {
    std::lock_guard lk(mu);
    written += bytes;
    if (peer >= 0) [[maybe_unused]]
      auto n = ::write(peer, bytes.data(), bytes.size());
  }
  void resize(std::uint16_t c, std::uint16_t r) override {
    std::lock_guard lk(mu);
    written += "[" + std::to_string(c) + "x" + std::to_string(r) + "]";
  }
  void release(std::optional<std::string> error = std::nullopt) {
    std::lock_guard lk(mu);
    fail = std::move(error);
    released = true;
    cv.notify_all();
  }
  void close_peer() {
    std::lock_guard lk(mu);
    ::close(peer);
    peer = -1;
  }
  std::string input() {
    std::lock_guard lk(mu);
    return written;
  }

  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  std::optional<std::string> fail;
  std::string written;
  int read_end = -1, peer = -1;
};

class SessionTest : public testkit::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    if (HasFatalFailure()) return;
    TerminalSettings settings;
    settings.open_session = [this](VaultConnection c, const AppHandle&) {
      auto s = std::make_shared<FakeSession>();
      std::lock_guard lk(mu);
      protocols.push_back(c.protocol);
      sessions.push_back(s);
      return s;
    };
    h->set(std::move(settings));
    Json conn{{"name", "r1"}, {"protocol", "ssh"}, {"host", "h"},
              {"port", 22},   {"username", "u"},   {"authKind", "none"}};
    conn["id"] = "c1";
    save_connection(conn);
    conn["id"] = "c2";
    save_connection(conn);
  }
  void TearDown() override {
    for (auto& s : sessions) s->release();
    TerminalTest::TearDown();
  }
  std::shared_ptr<FakeSession> connect(const std::string& conn_id, const std::string& pane = "p") {
    Answer a = h->call_json("terminal_connect", {{"paneId", pane}, {"connectionId", conn_id}});
    EXPECT_TRUE(a.ok) << a.error;
    std::lock_guard lk(mu);
    return sessions.back();
  }
  Json status(const std::string& pane = "p") {
    return h->call_json("terminal_status", {{"paneId", pane}}).value;
  }
  // The state is looked for, not assumed: a missing one fails the test
  // instead of reading through a null pointer.
  std::size_t connected() {
    auto state = h->app->states().find<TerminalState>();
    if (!state) {
      ADD_FAILURE() << "the application has no terminal state";
      return 0;
    }
    return state->connected.load();
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto& e : h->sink->events()) out.push_back(e.name);
    return out;
  }

  std::mutex mu;
  std::vector<std::shared_ptr<FakeSession>> sessions;
  std::vector<std::string> protocols;
};

}  // namespace

TEST_F(SessionTest, LiveSessionRoundTripThenDisconnect) {
  EXPECT_EQ(status("never"), (Json{{"connectionId", nullptr},
                                   {"session", nullptr},
                                   {"alive", false},
                                   {"buffer", ""},
                                   {"end", 0},
                                   {"ended", nullptr}}));
  testkit::SteppedConnectClock clock(*h);
  auto s = connect("c1");
  // Connecting: record present but not alive; keystrokes are dropped, the
  // last size given is kept for the session once it is up.
  EXPECT_EQ(status(), (Json{{"connectionId", "c1"},
                            {"session", 1},
                            {"alive", false},
                            {"buffer", ""},
                            {"end", 0},
                            {"ended", nullptr}}));
  ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"early"})").ok);
  ASSERT_TRUE(h->call("terminal_resize", R"({"paneId":"p","cols":9,"rows":4})").ok);
  ASSERT_TRUE(h->call("terminal_resize", R"({"paneId":"p","cols":10,"rows":5})").ok);
  // The connect wait looks at its queue, then at the clock: two looks at the
  // clock from now on mean the input above has been taken.
  clock->mark();
  ASSERT_TRUE(clock->wait_read(2));
  s->release();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
  EXPECT_EQ(h->sink->events("terminal://connected")[0].payload, (Json{{"paneId", "p"}, {"session", 1}}));
  ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"héllo\n"})").ok);
  ASSERT_TRUE(h->call("terminal_resize", R"({"paneId":"p","cols":120,"rows":40})").ok);
  ASSERT_TRUE(wait_data("héllo\n"));
  EXPECT_TRUE(testkit::eventually([&] { return s->input() == "[10x5]héllo\n[120x40]"; })) << s->input();
  // The replay buffer takes the bytes just after the event went out.
  Json st;
  testkit::eventually([&] { return (st = status())["buffer"] != ""; });
  EXPECT_EQ(st["alive"], true);
  EXPECT_EQ(st["buffer"], base64_encode("héllo\n"));

  ASSERT_TRUE(h->call("terminal_disconnect", R"({"paneId":"p"})").ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  EXPECT_EQ(status()["connectionId"], nullptr);
  EXPECT_EQ(h->call("terminal_write", R"({"paneId":"p","data":"x"})").error,
            "No active session for pane 'p'");
  EXPECT_EQ(h->call("terminal_resize", R"({"paneId":"p","cols":1,"rows":1})").error,
            "No active session for pane 'p'");
  EXPECT_EQ(names(),
            (std::vector<std::string>{"terminal://connected", "terminal://data", "terminal://closed"}));
  // Nothing to close: no event, no error.
  EXPECT_TRUE(h->call("terminal_disconnect", R"({"paneId":"other"})").ok);
}

TEST_F(SessionTest, ReplacedSessionFallsSilent) {
  auto first = connect("c1");
  first->release();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
  auto second = connect("c2");
  // The first session got Close: its last words are dropped as stale.
  ASSERT_EQ(::write(first->peer, "stale", 5), 5);
  second->release();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 2, 30s));
  Json st = status();
  EXPECT_EQ(st["connectionId"], "c2");
  EXPECT_EQ(st["alive"], true);
  ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"to-second"})").ok);
  ASSERT_TRUE(wait_data("to-second"));
  // Checked once the second session has answered.
  EXPECT_EQ(h->sink->count("terminal://closed"), 0u);
  EXPECT_EQ(shown().find("stale"), std::string::npos);
  EXPECT_EQ(first->input(), "");
}

// A pane that asked twice in a row tells the two sessions' output apart: each
// connect answers its session, and everything the session says carries it.
TEST_F(SessionTest, EachSessionIsNamedInItsAnswerAndItsEvents) {
  Answer one = h->call_json("terminal_connect", {{"paneId", "p"}, {"connectionId", "c1"}});
  Answer two = h->call_json("terminal_connect", {{"paneId", "p"}, {"connectionId", "c1"}});
  ASSERT_TRUE(one.ok && two.ok);
  ASSERT_TRUE(one.value["session"].is_number() && two.value["session"].is_number());
  EXPECT_NE(one.value["session"], two.value["session"]);
  std::shared_ptr<FakeSession> second;
  {
    std::lock_guard lk(mu);
    second = sessions.back();
  }
  second->release();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
  ASSERT_EQ(::write(second->peer, "hello", 5), 5);
  ASSERT_TRUE(wait_data("hello"));
  EXPECT_EQ(status()["session"], two.value["session"]);
  for (const char* name : {"terminal://connected", "terminal://data"})
    for (auto& e : h->sink->events(name)) EXPECT_EQ(e.payload["session"], two.value["session"]) << name;
}

// Quitting is waited for by the window and the command host; the page cannot
// hold the window's thread with it.
TEST_F(SessionTest, EndingAllIsATask) {
  const auto* row = h->catalogue.find("terminal_end_all");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->kind, CommandKind::Task);
}

TEST_F(SessionTest, PeerEndLeavesDeadRecord) {
  auto s = connect("c1");
  s->release();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
  ASSERT_EQ(::write(s->peer, "bye", 3), 3);
  s->close_peer();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  EXPECT_EQ(shown(), "bye");  // flushed before the end
  EXPECT_EQ(h->call("terminal_write", R"({"paneId":"p","data":"x"})").error,
            "Session is no longer accepting input");
  EXPECT_EQ(h->call("terminal_resize", R"({"paneId":"p","cols":1,"rows":1})").error,
            "Session is no longer accepting resizes");
  // The ended session keeps its output and why it ended, for a pane shown again.
  EXPECT_EQ(h->sink->events("terminal://closed")[0].payload,
            (Json{{"paneId", "p"}, {"session", 1}, {"reason", "device"}}));
  EXPECT_EQ(status(), (Json{{"connectionId", "c1"},
                            {"session", 1},
                            {"alive", false},
                            {"buffer", base64_encode("bye")},
                            {"end", 3},
                            {"ended", "device"}}));
}

TEST_F(SessionTest, OutputCarriesItsPositionAndTheKeptBufferEndsWhereTheEventsGo) {
  auto s = connect("c1");
  s->release();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
  ASSERT_EQ(::write(s->peer, "first ", 6), 6);
  ASSERT_TRUE(wait_data("first "));
  Json st = status();
  EXPECT_EQ(st["end"], 6);
  ASSERT_EQ(::write(s->peer, "second", 6), 6);
  ASSERT_TRUE(wait_data("second"));
  // Each event starts where the one before stopped; the kept buffer ends
  // at the last event's end.
  std::uint64_t at = 0;
  for (auto& e : h->sink->events("terminal://data")) {
    EXPECT_EQ(e.payload["offset"], at);
    at += base64_decode(e.payload["data"].get<std::string>()).value().size();
  }
  EXPECT_EQ(at, 12u);
  st = status();
  EXPECT_EQ(st["end"], 12);
  EXPECT_EQ(st["buffer"], base64_encode("first second"));
}

TEST_F(SessionTest, QuittingEndsEverySessionAndWaitsForIt) {
  auto a = connect("c1", "p");
  a->release();
  auto b = connect("c2", "q");  // still connecting
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
  ASSERT_TRUE(h->call("terminal_end_all", "{}").ok);
  // By the time the call answers, both have ended and said why.
  auto closed = h->sink->events("terminal://closed");
  ASSERT_EQ(closed.size(), 2u);
  for (auto& e : closed) EXPECT_EQ(e.payload["reason"], "quit");
  EXPECT_EQ(connected(), 0u);
}

TEST_F(SessionTest, ConnectFailureAndAbandon) {
  auto s = connect("c1");
  s->release("Authentication failed");
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  auto ev = h->sink->events();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].payload, (Json{{"paneId", "p"}, {"session", 1}, {"message", "Authentication failed"}}));
  EXPECT_EQ(ev[1].name, "terminal://closed");

  h->sink->clear();
  connect("c1", "q");  // never released: disconnect abandons it
  ASSERT_TRUE(h->call("terminal_disconnect", R"({"paneId":"q"})").ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  EXPECT_EQ(names(), (std::vector<std::string>{"terminal://closed"}));
}

// A call that waited before it ran (for a thread) has only what is left of
// the connect limit.
TEST_F(SessionTest, ConnectLimitCountsFromTheCall) {
  CommandCall call;
  call.name = "terminal_connect";
  call.payload = Json{{"paneId", "p"}, {"connectionId", "c1"}};
  call.asked = std::chrono::steady_clock::now() - (kConnectDeadline - 500ms);
  auto answered = std::make_shared<std::promise<Answer>>();
  auto answer = answered->get_future();
  call.responder = [answered](Answer a) { answered->set_value(std::move(a)); };
  auto t0 = std::chrono::steady_clock::now();
  h->dispatcher->dispatch(std::move(call));
  ASSERT_EQ(answer.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(answer.get().ok);
  // Never released: the pane gives up at the call's limit (half a second
  // left), not a full one later.
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 60s));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, kConnectDeadline / 3);
  auto ev = h->sink->events();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev[0].payload, (Json{{"paneId", "p"}, {"session", 1}, {"message", connect_timed_out_text()}}));
}

// What the window asks before closing: only sessions that are up count, and
// each leaves the count however it ends.
TEST_F(SessionTest, ConnectedCountFollowsSessions) {
  auto p = connect("c1");
  EXPECT_EQ(connected(), 0u);  // still connecting
  p->release();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
  EXPECT_EQ(connected(), 1u);
  connect("c2", "q")->release();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 2, 30s));
  EXPECT_EQ(connected(), 2u);

  auto replacement = connect("c2", "q");  // the old session of q ends silently
  EXPECT_TRUE(testkit::eventually([&] { return connected() == 1; }));
  replacement->release("Authentication failed");  // never up, never counted
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 30s));
  EXPECT_EQ(connected(), 1u);

  p->close_peer();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 2, 30s));
  EXPECT_EQ(connected(), 0u);
}

TEST_F(SessionTest, LockedVaultLeavesRunningSessionAlone) {
  auto s = connect("c1");
  s->release();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 30s));
  EXPECT_EQ(h->call("terminal_connect", R"({"paneId":"p","connectionId":"nope"})").error,
            "Connection not found");
  ASSERT_TRUE(h->call("vault_lock").ok);
  EXPECT_EQ(h->call("terminal_connect", R"({"paneId":"p","connectionId":"c1"})").error, "Vault is locked");
  EXPECT_EQ(status()["alive"], true);
  ASSERT_TRUE(h->call("terminal_write", R"({"paneId":"p","data":"still here"})").ok);
  EXPECT_TRUE(wait_data("still here"));
}

TEST(OutputBatching, FlushesAboveThresholdAndBoundsReplay) {
  auto sink = std::make_shared<testkit::RecordingSink>();
  AppHandle app = make_app(sink);
  PaneEmitter em{app, "p", std::make_shared<std::atomic<std::uint64_t>>(1), 1};
  auto replay = std::make_shared<ReplayBuffer>();
  OutputBatcher out(em, replay);
  out.add(std::string(32767, 'a'));
  EXPECT_EQ(sink->count("terminal://data"), 0u);
  out.add("b");
  ASSERT_EQ(sink->count("terminal://data"), 1u);
  std::string got =
      base64_decode(sink->events("terminal://data")[0].payload["data"].get<std::string>()).value();
  EXPECT_EQ(got.size(), 32768u);
  EXPECT_TRUE(out.empty());

  // A stale emitter sends nothing, but the replay buffer still records.
  em.counter->store(2);
  out.add("stale");
  out.flush();
  EXPECT_EQ(sink->count("terminal://data"), 1u);
  EXPECT_EQ(replay->bytes.size(), 32768u + 5);

  struct {
    std::size_t first, second;
    std::size_t want;
    char want_head;
  } cases[] = {{262144, 0, 262144, 'x'},
               {262144, 1, 262144, 'x'},
               {262143, 1, 262144, 'x'},
               {10, 300000, 262144, 'y'}};
  for (auto c : cases) {
    ReplayBuffer b;
    std::string one(c.first, 'x');
    one[0] = 'h';
    append_replay_buffer(b, one);
    append_replay_buffer(b, std::string(c.second, 'y'));
    EXPECT_EQ(b.bytes.size(), c.want);
    // exactly full keeps the first byte; one more drops it
    char head = c.first + c.second <= 262144 ? 'h' : c.want_head;
    EXPECT_EQ(b.bytes[0], head) << c.first << "+" << c.second;
  }
}
