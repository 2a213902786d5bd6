#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime.hpp"
#include "syslog/receiver.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "util/fd.hpp"
#include "util/udp.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

class SyslogReceiver : public ::testing::Test {
 protected:
  testkit::Harness h{register_syslog_commands};
  void TearDown() override { h.call("syslog_stop"); }

  int start(int port = 0) {
    auto a = h.call_json("syslog_start", Json{{"port", port}});
    EXPECT_TRUE(a.ok) << a.error;
    return a.ok ? a.value.get<int>() : -1;
  }
  Json nth_message(std::size_t n) {
    EXPECT_TRUE(h.sink->wait_for_count("syslog://message", n, 5s));
    auto ev = h.sink->events("syslog://message");
    return ev.size() >= n ? ev[n - 1].payload : Json();
  }
};

}  // namespace

TEST_F(SyslogReceiver, LoggerInBothFormats) {
  int port = start();
  ASSERT_GT(port, 0);
  std::string dest = "logger -n 127.0.0.1 -P " + std::to_string(port) + " -d ";
  testkit::must(dest + "--rfc3164 -t su -p user.notice \"'su root' failed\"");
  Json a = nth_message(1);
  EXPECT_EQ(a["facilityName"], "user");
  EXPECT_EQ(a["severityName"], "notice");
  EXPECT_FALSE(a["timestamp"].is_null());
  EXPECT_TRUE(a["message"].get<std::string>().find("su: 'su root' failed") != std::string::npos) << a;

  testkit::must(dest +
                "--rfc5424 -t app -p local4.crit --sd-id zoo@123 --sd-param tiger=\\\"hungry\\\" "
                "'link [Gi0/1] down'");
  Json b = nth_message(2);
  EXPECT_EQ(b["facility"], 20);
  EXPECT_EQ(b["severity"], 2);
  EXPECT_EQ(b["message"], "app: link [Gi0/1] down") << b;
  EXPECT_FALSE(b["host"].is_null());
}

TEST_F(SyslogReceiver, RawBytesEachGiveOneEvent) {
  int port = start();
  ASSERT_GT(port, 0);
  std::string to = "socat -u - UDP4-SENDTO:127.0.0.1:" + std::to_string(port);
  testkit::must("printf 'hello\\r\\n\\000' | " + to);
  Json a = nth_message(1);
  EXPECT_EQ(a["raw"], "hello");
  EXPECT_TRUE(a["facility"].is_null());
  testkit::must("printf '<13>\\377x' | " + to);
  EXPECT_EQ(nth_message(2)["message"], "\xEF\xBF\xBDx");
  // An empty datagram is still one message.
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::sendto(fd, "", 0, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ::close(fd);
  EXPECT_EQ(nth_message(3)["raw"], "");
}

namespace {
// Sends each text as one datagram, back to back, from one socket.
void send_burst(int port, const std::vector<std::string>& texts) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (const auto& t : texts)
    ASSERT_EQ(::sendto(fd, t.data(), t.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa),
              static_cast<ssize_t>(t.size()));
  ::close(fd);
}
}  // namespace

// More datagrams than one read takes, of mixed sizes: each one event, in order.
TEST_F(SyslogReceiver, BurstArrivesWholeAndInOrder) {
  int port = start();
  ASSERT_GT(port, 0);
  std::vector<std::string> texts;
  for (int i = 0; i < 100; ++i) texts.push_back("<14>m" + std::to_string(i));
  texts[40] = "";
  texts[41] = "<14>" + std::string(60000, 'z');
  send_burst(port, texts);
  ASSERT_TRUE(h.sink->wait_for_count("syslog://message", texts.size(), 10s));
  auto ev = h.sink->events("syslog://message");
  ASSERT_EQ(ev.size(), texts.size());
  EXPECT_EQ(ev[0].payload["message"], "m0");
  EXPECT_EQ(ev[40].payload["raw"], "");
  EXPECT_EQ(ev[41].payload["message"].get<std::string>().size(), 60000u);
  EXPECT_EQ(ev[99].payload["message"], "m99");
  for (std::size_t i = 42; i < texts.size(); ++i) EXPECT_EQ(ev[i].payload["raw"], texts[i]) << i;
}

// The command host writes a batch as whole lines, one event each.
TEST(SyslogThroughCmdHost, BatchAsLines) {
  testkit::CmdHost host;
  auto a = host.call("syslog_start", Json{{"port", 0}});
  ASSERT_TRUE(a.ok) << a.error;
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) texts.push_back("<13>line " + std::to_string(i));
  send_burst(a.value.get<int>(), texts);
  ASSERT_TRUE(host.events().wait_for_count("syslog://message", texts.size(), 10s));
  auto ev = host.events().events("syslog://message");
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(ev[i].payload["message"], texts[i].substr(4)) << i;
  EXPECT_EQ(host.close_and_wait(), 0);
}

TEST_F(SyslogReceiver, StopAndReplace) {
  int first = start();
  int second = start();
  ASSERT_GT(second, 0);
  EXPECT_NE(first, second);
  ASSERT_TRUE(h.sink->wait_for_count("syslog://stopped", 1, 5s));
  // The new receiver serves; the old port is closed.
  testkit::must("printf x | socat -u - UDP4-SENDTO:127.0.0.1:" + std::to_string(second));
  EXPECT_EQ(nth_message(1)["message"], "x");
  EXPECT_TRUE(h.call("syslog_stop").ok);
  EXPECT_TRUE(h.call("syslog_stop").ok);
  ASSERT_TRUE(h.sink->wait_for_count("syslog://stopped", 2, 5s));
  // The second stop had nothing to stop: checked once a new receiver serves.
  int third = start();
  testkit::must("printf y | socat -u - UDP4-SENDTO:127.0.0.1:" + std::to_string(third));
  EXPECT_EQ(nth_message(2)["message"], "y");
  EXPECT_EQ(h.sink->count("syslog://stopped"), 2u);
}

// A stop answers once the port is free: started again on it at once, every time.
TEST_F(SyslogReceiver, StopFreesThePortBeforeItAnswers) {
  int port = start();
  ASSERT_GT(port, 0);
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(h.call("syslog_stop").ok);
    ASSERT_EQ(start(port), port) << "round " << i;
  }
}

// A start on a port already held, by the running receiver itself or by
// another program, says which and leaves the running receiver serving.
TEST_F(SyslogReceiver, PortInUseLeavesRunningReceiver) {
  int port = start();
  UniqueFd other(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in any{};
  any.sin_family = AF_INET;
  ASSERT_EQ(::bind(other.get(), reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  int taken = static_cast<int>(local_port(other.get(), 0));
  struct Case {
    int port;
    std::string error;
  } cases[] = {
      {port, "The syslog receiver is already running on port " + std::to_string(port)},
      {taken, "Failed to bind UDP :" + std::to_string(taken) + ": Address already in use (os error 98)"},
  };
  for (const auto& c : cases) {
    auto a = h.call_json("syslog_start", Json{{"port", c.port}});
    ASSERT_FALSE(a.ok) << c.port;
    EXPECT_EQ(a.error, c.error);
  }
  EXPECT_EQ(h.sink->count("syslog://stopped"), 0u);
  testkit::must("printf y | socat -u - UDP4-SENDTO:127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(nth_message(1)["message"], "y");
  // Stopped, its port is free to start on again.
  ASSERT_TRUE(h.call("syslog_stop").ok);
  EXPECT_EQ(start(port), port);
}

namespace {
// Holds every syslog event until opened, as a page that cannot keep up.
class GatedSink : public testkit::RecordingSink {
 public:
  bool deliver(const std::string& name, const std::string& payload) override {
    std::unique_lock lk(mu_);
    entered_ = true;
    cv_.notify_all();
    cv_.wait(lk, [&] { return open_; });
    lk.unlock();
    return RecordingSink::deliver(name, payload);
  }
  void wait_entered() {
    std::unique_lock lk(mu_);
    cv_.wait_for(lk, 10s, [&] { return entered_; });
  }
  void open() {
    std::lock_guard lk(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool entered_ = false, open_ = false;
};
}  // namespace

// Past the backlog datagrams are dropped, and the count reaches the page.
TEST(SyslogBacklog, DropsAreCountedAndReported) {
  auto sink = std::make_shared<GatedSink>();
  UdpListener l = open_udp_listener(0, 8 << 20);
  ASSERT_TRUE(l.sock) << l.error;
  std::promise<void> ended;
  Runtime::get().spawn_long([&, l, app = make_app(sink)] {
    syslog_receive(l, app, 1 << 20);
    ended.set_value();
  });
  send_burst(l.port, {"<14>first"});
  sink->wait_entered();
  // 40 datagrams of 60,000 bytes against a 1 MiB backlog, paced so the
  // socket never overflows and every drop is the receiver's.
  const std::string big = "<14>" + std::string(60000, 'x');
  const std::size_t sent = 41;
  for (std::size_t i = 1; i < sent; ++i) {
    send_burst(l.port, {big});
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(200ms);
  sink->open();
  ASSERT_TRUE(sink->wait_for_count("syslog://dropped", 1, 20s));
  l.sender.send();
  ended.get_future().wait();
  ASSERT_TRUE(sink->wait_for_count("syslog://stopped", 1, 10s));
  std::uint64_t dropped = 0;
  for (const auto& e : sink->events("syslog://dropped")) dropped += e.payload["count"].get<std::uint64_t>();
  std::size_t shown = sink->count("syslog://message");
  EXPECT_GT(dropped, 0u);
  EXPECT_LE(shown, 18u);  // what the backlog holds, and the first one
  EXPECT_EQ(shown + dropped, sent);
}

// What the kernel drops because the socket's queue is full reaches the page
// as "syslog://dropped", while the receiver runs and with nothing else to
// carry it: kept and dropped add up to what was sent. Overflowed before the
// receiver reads (every datagram past a few is lost), and while it reads.
TEST(SyslogBacklog, KernelDropsAreReported) {
  for (const bool reading : {false, true}) {
    SCOPED_TRACE(reading ? "sent while the receiver reads" : "sent before the receiver reads");
    auto sink = std::make_shared<testkit::RecordingSink>();
    UdpListener l = open_udp_listener(0, 1);  // the smallest queue the kernel allows
    ASSERT_TRUE(l.sock) << l.error;
    std::promise<void> ended;
    auto run = [&, l, app = make_app(sink)] {
      syslog_receive(l, app);
      ended.set_value();
    };
    if (reading) {
      Runtime::get().spawn_long(run);
      send_burst(l.port, {"<14>first"});
      ASSERT_TRUE(sink->wait_for_count("syslog://message", 1, 10s));
    }
    std::vector<std::string> texts;
    for (int i = 0; i < 500; ++i) texts.push_back("<14>message " + std::to_string(i));
    send_burst(l.port, texts);
    const std::size_t sent = texts.size() + (reading ? 1 : 0);
    if (!reading) Runtime::get().spawn_long(run);
    auto tally = [&] {
      std::uint64_t dropped = 0;
      for (const auto& e : sink->events("syslog://dropped"))
        dropped += e.payload["count"].get<std::uint64_t>();
      return dropped + sink->count("syslog://message");
    };
    // Told while running: the count comes once the socket has gone quiet.
    EXPECT_TRUE(testkit::eventually([&] { return tally() == sent; }, 10s)) << tally() << " of " << sent;
    l.sender.send();
    ended.get_future().wait();
    ASSERT_TRUE(sink->wait_for_count("syslog://stopped", 1, 10s));
    EXPECT_EQ(tally(), sent);
    if (!reading) {
      EXPECT_GT(sink->count("syslog://dropped"), 0u);
    }
  }
}

// A stop right behind a burst: what the socket still held is counted as
// dropped, not lost unsaid. Kept and dropped add up to what was sent.
TEST(SyslogThroughCmdHost, StopAfterBurstAccountsForEveryDatagram) {
  testkit::CmdHost host;
  auto a = host.call("syslog_start", Json{{"port", 0}});
  ASSERT_TRUE(a.ok) << a.error;
  std::vector<std::string> texts;
  for (int i = 0; i < 200001; ++i) texts.push_back("<13>m" + std::to_string(i));
  send_burst(a.value.get<int>(), texts);
  ASSERT_TRUE(host.call("syslog_stop").ok);
  ASSERT_TRUE(host.events().wait_for_count("syslog://stopped", 1, 60s));
  std::uint64_t dropped = 0;
  for (const auto& e : host.events().events("syslog://dropped"))
    dropped += e.payload["count"].get<std::uint64_t>();
  std::uint64_t kept = host.events().count("syslog://message");
  EXPECT_EQ(kept + dropped, texts.size()) << kept << " kept, " << dropped << " dropped";
  EXPECT_EQ(host.close_and_wait(), 0);
}
