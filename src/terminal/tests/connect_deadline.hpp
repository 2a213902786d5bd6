#pragma once
// The connect deadline checked on a clock the test moves, not by waiting.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "terminal/settings.hpp"
#include "testkit/testkit.hpp"

namespace vx::testkit {

// A SteppedClock in place of the application's connect clock, for the
// sessions and backups started in its scope.
class SteppedConnectClock {
 public:
  explicit SteppedConnectClock(Harness& h) : h_(h) {
    use([c = clock_] { return c->now(); });
  }
  ~SteppedConnectClock() { use(real_); }
  SteppedConnectClock(const SteppedConnectClock&) = delete;
  SteppedConnectClock& operator=(const SteppedConnectClock&) = delete;
  SteppedClock* operator->() { return clock_.get(); }

 private:
  void use(ConnectClock clock) {
    auto s = h_.app->settings().get<TerminalSettings>();
    real_ = std::exchange(s.clock, std::move(clock));
    h_.set(std::move(s));
  }
  Harness& h_;
  std::shared_ptr<SteppedClock> clock_ = std::make_shared<SteppedClock>();
  ConnectClock real_;
};

// Connects pane "p" to `connection_id`, a peer that never completes the
// connection: nothing happens just before the deadline, the timeout once it
// has passed.
inline void expect_timeout_at_deadline(Harness& h, const std::string& connection_id) {
  using namespace std::chrono_literals;
  SteppedConnectClock clock(h);
  h.sink->clear();
  ASSERT_TRUE(h.call_json("terminal_connect", {{"paneId", "p"}, {"connectionId", connection_id}}).ok);
  ASSERT_TRUE(clock->wait_read());  // the deadline is set
  clock->advance(kConnectDeadline - 1ms);
  ASSERT_TRUE(clock->wait_read());
  EXPECT_EQ(h.sink->count("terminal://closed"), 0u);
  EXPECT_EQ(h.call_json("terminal_status", {{"paneId", "p"}}).value["alive"], false);
  clock->advance(1ms);
  ASSERT_TRUE(h.sink->wait_for_count("terminal://closed", 1, 10s));
  auto err = h.sink->events("terminal://error");
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0].payload["message"], "Connection timed out after 15s");
  EXPECT_EQ(err[0].payload["paneId"], "p");
}

}  // namespace vx::testkit
