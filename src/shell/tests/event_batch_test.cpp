#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "event_batch.hpp"
#include "util/json.hpp"

using namespace vx;
using namespace std::chrono_literals;
using vx::shell::EventBatch;

namespace {
// A clock the test moves.
struct TestClock {
  EventBatch::Clock::time_point at{};
  std::function<EventBatch::Clock::time_point()> fn() {
    return [this] { return at; };
  }
};

// The batch as the page reads it: name and payload text, pair by pair.
std::vector<std::pair<std::string, std::string>> events_of(const EventBatch::Batch& b) {
  Json a = Json::parse(b.json);
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i + 1 < a.size(); i += 2) out.emplace_back(a[i], dump_json(a[i + 1]));
  return out;
}
}  // namespace

TEST(EventBatch, OneFlushPerTurnInOrder) {
  EventBatch q(100, 1 << 20);
  EXPECT_TRUE(q.push("ping://data", R"("64 bytes \"from\" 127.0.0.1")"));
  EXPECT_FALSE(q.push("ping://data", "\"second\""));
  EXPECT_FALSE(q.push("ping://stopped", "null"));
  auto b = q.take();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->events, 3u);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(events_of(*b), (std::vector<P>{{"ping://data", R"("64 bytes \"from\" 127.0.0.1")"},
                                           {"ping://data", "\"second\""},
                                           {"ping://stopped", "null"}}));
  // While the page runs the batch, new events wait for it without a flush of their own.
  EXPECT_FALSE(q.push("ping://data", "\"third\""));
  EXPECT_TRUE(q.delivered());
  auto next = q.take();
  ASSERT_TRUE(next);
  EXPECT_EQ(events_of(*next), (std::vector<P>{{"ping://data", "\"third\""}}));
  // Drained: the batcher goes idle and the next event asks for a flush again.
  EXPECT_FALSE(q.delivered());
  EXPECT_TRUE(q.push("ping://data", "\"fourth\""));
  ASSERT_TRUE(q.take());
  EXPECT_FALSE(q.take());
  EXPECT_TRUE(q.push("ping://data", "\"fifth\""));
}

// A stream that outruns the page: what does not fit merges into the latest
// event of its name (a closing event still arrives), and the count of those
// dropped comes last in the next batch.
TEST(EventBatch, BoundedWithDropCounts) {
  struct Row {
    const char* what;
    std::size_t max_events, max_bytes;
    std::size_t kept;
  } rows[] = {
      {"event bound", 100, 1 << 20, 100},
      // "syslog://message","xxxxxxxxx" is 31 bytes with its comma.
      {"byte bound", 1'000'000, 64 * 1024, 64 * 1024 / 31},
  };
  std::string payload = "\"" + std::string(9, 'x') + "\"";
  for (const auto& r : rows) {
    EventBatch q(r.max_events, r.max_bytes);
    for (int i = 0; i < 200'000; ++i) q.push("syslog://message", i == 199'999 ? "\"last\"" : payload);
    q.push("syslog://stopped", "null");
    EXPECT_LE(q.queued_bytes(), r.max_bytes) << r.what;
    auto b = q.take();
    ASSERT_TRUE(b) << r.what;
    auto ev = events_of(*b);
    ASSERT_EQ(ev.size(), r.kept + 3) << r.what;
    EXPECT_EQ(ev[r.kept - 1].second, payload);
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(ev[r.kept], (P{"syslog://message", "\"last\""})) << r.what;
    EXPECT_EQ(ev[r.kept + 1], (P{"syslog://stopped", "null"})) << r.what;
    EXPECT_EQ(ev[r.kept + 2].first, "window://events-dropped");
    EXPECT_EQ(Json::parse(ev[r.kept + 2].second), (Json{{"syslog://message", 200'000 - r.kept - 1}}))
        << r.what;
    // The counts are sent once.
    EXPECT_FALSE(q.delivered());
  }
}

TEST(EventBatch, ManyProducers) {
  EventBatch q(1'000'000, 64 << 20);
  int flushes = 0;
  std::vector<std::thread> threads;
  std::atomic<int> asked{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10'000; ++i)
        if (q.push("t://" + std::to_string(t), std::to_string(i))) ++asked;
    });
  for (auto& th : threads) th.join();
  auto b = q.take();
  ASSERT_TRUE(b);
  ++flushes;
  EXPECT_EQ(asked.load(), flushes);
  auto ev = events_of(*b);
  ASSERT_EQ(ev.size(), 40'000u);
  // Each producer's events keep their order.
  std::map<std::string, int> last;
  for (const auto& [name, payload] : ev) {
    int n = std::stoi(payload);
    auto it = last.find(name);
    if (it != last.end()) {
      EXPECT_EQ(n, it->second + 1) << name;
    }
    last[name] = n;
  }
}

// Hidden, the window hands the page nothing; each stream keeps its newest
// events (a closing event among them) and they arrive in their order, with
// the count of the oldest that made room, once it shows.
TEST(EventBatch, HeldWhileHiddenKeepsEachStreamsNewest) {
  using P = std::pair<std::string, std::string>;
  EventBatch q(100, 1 << 20);
  EXPECT_TRUE(q.push("ping://data", "\"before\""));
  q.hold(3);
  EXPECT_FALSE(q.take());  // hidden: the flush already asked for finds nothing to hand out
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(q.push("mtr://update", std::to_string(i)));
    if (i % 2 == 0) {
      EXPECT_FALSE(q.push("ping://data", "\"p" + std::to_string(i) + "\""));
    }
  }
  EXPECT_FALSE(q.push("ping://stopped", "null"));
  EXPECT_FALSE(q.take());
  EXPECT_TRUE(q.release());
  EXPECT_FALSE(q.release());
  auto b = q.take();
  ASSERT_TRUE(b);
  auto ev = events_of(*b);
  EXPECT_EQ(ev, (std::vector<P>{{"ping://data", "\"before\""},
                                {"ping://data", "\"p4\""},
                                {"ping://data", "\"p6\""},
                                {"mtr://update", "7"},
                                {"mtr://update", "8"},
                                {"ping://data", "\"p8\""},
                                {"mtr://update", "9"},
                                {"ping://stopped", "null"},
                                {"window://events-dropped", R"({"mtr://update":7,"ping://data":2})"}}));
  EXPECT_FALSE(q.delivered());
  // Shown again: events flow as before.
  EXPECT_TRUE(q.push("ping://data", "\"after\""));
}

TEST(EventBatch, HeldWithinTheByteBound) {
  // "syslog://message","xxxxxxxxx" is 31 bytes with its comma.
  EventBatch q(1'000'000, 31 * 100);
  q.hold(5000);
  std::string payload = "\"" + std::string(9, 'x') + "\"";
  for (int i = 0; i < 1000; ++i) q.push("syslog://message", payload);
  q.push("syslog://stopped", "null");
  EXPECT_TRUE(q.release());
  auto ev = events_of(*q.take());
  ASSERT_GE(ev.size(), 3u);
  EXPECT_LE(ev.size(), 100u + 1);
  EXPECT_EQ(ev[ev.size() - 2].first, "syslog://stopped");
  EXPECT_EQ(ev.back().first, "window://events-dropped");
}

// A stream the page does not draw waits in the window, its newest `keep`
// only, and goes on when the page draws it again, before the next other
// event of its stream (its end never overtakes its data), or once its
// oldest has waited its time; other streams pass as before. Nothing is
// counted as dropped for it: the page keeps no more of it anyway.
TEST(EventBatch, UndrawnStreamsWait) {
  using P = std::pair<std::string, std::string>;
  struct Row {
    const char* what;
    bool (*after)(EventBatch&, TestClock&);  // what happens once 5 undrawn lines came; true: a flush is due
    std::vector<P> next;                     // the next batch
  } rows[] = {
      {"drawn again",
       [](EventBatch& q, TestClock&) { return q.defer("ping://data", 0, 0ms); },
       {{"ping://data", "3"}, {"ping://data", "4"}, {"ping://data", "5"}}},
      {"drawn at a shorter wait",
       [](EventBatch& q, TestClock&) { return q.defer("ping://data", 3, 200ms); },
       {{"ping://data", "3"}, {"ping://data", "4"}, {"ping://data", "5"}}},
      {"its stream ends",
       [](EventBatch& q, TestClock&) { return q.push("ping://stopped", "null"); },
       {{"ping://data", "3"}, {"ping://data", "4"}, {"ping://data", "5"}, {"ping://stopped", "null"}}},
      {"waited its time",
       [](EventBatch& q, TestClock& c) {
         c.at += 3s;
         return q.ripen();
       },
       {{"ping://data", "3"}, {"ping://data", "4"}, {"ping://data", "5"}}},
      {"another stream only",
       [](EventBatch& q, TestClock&) { return q.push("syslog://message", "\"m\""); },
       {{"syslog://message", "\"m\""}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    TestClock clock;
    EventBatch q(100, 1 << 20, clock.fn());
    EXPECT_FALSE(q.defer("ping://data", 3, 3s));
    EXPECT_TRUE(q.has_deferred());
    for (int i = 1; i <= 5; ++i) EXPECT_FALSE(q.push("ping://data", std::to_string(i)));
    EXPECT_FALSE(q.take());  // nothing for the page yet
    clock.at += 2999ms;
    EXPECT_FALSE(q.ripen());  // not yet due
    EXPECT_TRUE(r.after(q, clock));
    auto b = q.take();
    ASSERT_TRUE(b);
    EXPECT_EQ(events_of(*b), r.next);
  }
  // Drawn again, the stream passes at once.
  EventBatch q(100, 1 << 20);
  EXPECT_FALSE(q.defer("ping://data", 3, 3s));
  EXPECT_FALSE(q.defer("ping://data", 0, 0ms));  // nothing waited
  EXPECT_FALSE(q.has_deferred());
  EXPECT_TRUE(q.push("ping://data", "1"));
  EXPECT_FALSE(q.ripen());
}

// A stream drawn at a reader's pace: each event waits at most its wait, in
// batches of everything that came meanwhile, in order and whole; the
// window's one timer is asked for when an event begins to wait sooner due
// than the timer set, and set for the first due.
TEST(EventBatch, PacedStreamsGoWithinTheirWait) {
  using P = std::pair<std::string, std::string>;
  TestClock clock;
  EventBatch q(100'000, 64 << 20, clock.fn());
  EXPECT_FALSE(q.defer("mtr://update", 180, 3s));
  EXPECT_FALSE(q.defer("syslog://message", 1000, 200ms));
  EXPECT_FALSE(q.ripe_in());  // nothing waits
  EXPECT_FALSE(q.push("mtr://update", "0"));
  EXPECT_TRUE(q.wants_ripening());
  EXPECT_FALSE(q.wants_ripening());  // once
  EXPECT_EQ(q.ripe_in(), 3000ms);
  int sent = 0;
  std::vector<P> got;
  for (int round = 0; round < 3; ++round) {
    // 1,000 a second for 200 ms, then what is due goes.
    for (int i = 0; i < 200; ++i) {
      EXPECT_FALSE(q.push("syslog://message", std::to_string(sent++)));
      // The first one of a wait is due before the timer set for the trace: the timer is asked for.
      EXPECT_EQ(q.wants_ripening(), i == 0);
      clock.at += 1ms;
    }
    EXPECT_EQ(q.ripe_in(), 0ms);
    EXPECT_TRUE(q.ripen());
    auto b = q.take();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->events, 200u);
    for (auto& e : events_of(*b)) got.push_back(e);
    EXPECT_FALSE(q.delivered());
    EXPECT_EQ(q.ripe_in(), 3000ms - (round + 1) * 200ms);  // the trace round still waits
  }
  ASSERT_EQ(got.size(), 600u);
  for (int i = 0; i < 600; ++i) EXPECT_EQ(got[i], (P{"syslog://message", std::to_string(i)}));
}

// Waiting undrawn events stay within the byte bound, and a hidden window
// holds what ripens like any other event.
TEST(EventBatch, UndrawnWithinBoundsAndHeldWhileHidden) {
  using P = std::pair<std::string, std::string>;
  // A waiting payload takes its length and one byte: the newest 15 fit; hidden, the window keeps 2 of them.
  TestClock clock;
  EventBatch q(100, 200, clock.fn());
  EXPECT_FALSE(q.defer("syslog://message", 50, 3s));
  for (int i = 0; i < 50; ++i)
    EXPECT_FALSE(q.push("syslog://message", "\"message " + std::to_string(i) + "\""));
  q.hold(2);
  clock.at += 3s;
  EXPECT_FALSE(q.ripen());  // held: no flush while hidden
  EXPECT_FALSE(q.take());
  EXPECT_TRUE(q.release());
  auto b = q.take();
  ASSERT_TRUE(b);
  EXPECT_EQ(events_of(*b), (std::vector<P>{{"syslog://message", "\"message 48\""},
                                           {"syslog://message", "\"message 49\""},
                                           {"window://events-dropped", "{\"syslog://message\":13}"}}));
}

// Held events keep the rows the page shows: a transfer's start and end
// update one row, so 500 transfers come back as 500 rows, undrawn or with
// the window hidden; a new document finds nothing of the old one waiting.
TEST(EventBatch, HeldStreamsKeepRows) {
  auto transfer = [](int id, const char* status) {
    return fmt::format(R"({{"id":{},"filename":"f{}","status":"{}"}})", id, id, status);
  };
  struct Row {
    const char* what;
    void (*hold)(EventBatch&);
    void (*show)(EventBatch&);
  } rows[] = {
      {"undrawn", [](EventBatch& q) { EXPECT_FALSE(q.defer("tftp://transfer", 500, 3s, "id")); },
       [](EventBatch& q) { EXPECT_TRUE(q.defer("tftp://transfer", 0, 0ms)); }},
      {"window hidden",
       [](EventBatch& q) {
         EXPECT_FALSE(q.defer("tftp://transfer", 0, 0ms, "id"));
         q.hold(500);
       },
       [](EventBatch& q) { EXPECT_TRUE(q.release()); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EventBatch q(20000, 16 << 20);
    r.hold(q);
    for (int id = 1; id <= 600; ++id) {
      EXPECT_FALSE(q.push("tftp://transfer", transfer(id, "started")));
      EXPECT_FALSE(q.push("tftp://transfer", transfer(id, "complete")));
    }
    r.show(q);
    auto b = q.take();
    ASSERT_TRUE(b);
    auto got = events_of(*b);
    // The newest 500 transfers, each once in its final state, in their order.
    ASSERT_EQ(got.size(), 500u + (std::string(r.what) == "window hidden" ? 1 : 0));
    for (int i = 0; i < 500; ++i) EXPECT_EQ(got[i].second, transfer(101 + i, "complete"));
  }

  EventBatch q(100, 1 << 20);
  EXPECT_FALSE(q.defer("tftp://transfer", 5, 3s, "id"));
  EXPECT_FALSE(q.push("tftp://transfer", transfer(1, "started")));
  q.new_document();
  EXPECT_FALSE(q.has_deferred());
  EXPECT_FALSE(q.ripen());  // nothing of the old document goes to the new one
  // The new document's events pass as soon as they come, one per event until it tells otherwise.
  EXPECT_TRUE(q.push("tftp://transfer", transfer(2, "started")));
  EXPECT_FALSE(q.push("tftp://transfer", transfer(2, "complete")));
  auto b = q.take();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->events, 2u);
}
