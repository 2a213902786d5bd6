/*
 * Checks how starting and stopping runs on one shared StreamControl affects their tokens. A begin
 * raises the stop flag of the run before it and makes its token stale, while a stop raises the
 * flag but leaves the generation alone.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "stream/stream_control.hpp"

using namespace vx;

TEST(StreamControl, BeginReplacesAndStopKeepsCurrent) {
  StreamControl sc;
  stop_stream(sc);  // nothing ran: no effect
  EXPECT_EQ(sc.generation->load(), 0u);

  auto a = make_stop_flag();
  auto ra = begin_stream(sc, a);
  RunToken ta{a, sc.generation, ra};
  EXPECT_TRUE(ta.live());

  auto b = make_stop_flag();
  auto rb = begin_stream(sc, b);
  RunToken tb{b, sc.generation, rb};
  EXPECT_TRUE(a->load());
  EXPECT_FALSE(ta.current());
  EXPECT_TRUE(tb.live());

  stop_stream(sc);
  EXPECT_TRUE(b->load());
  EXPECT_TRUE(tb.current());  // a stopped run may still send its last event
  EXPECT_FALSE(tb.live());
  stop_stream(sc);  // already stopped: nothing more
  EXPECT_EQ(sc.generation->load(), rb);
}

TEST(StreamControl, ConcurrentBeginsLeaveExactlyOneLiveRun) {
  StreamControl sc;
  std::vector<RunToken> tokens(64);
  std::vector<std::thread> threads;
  for (int i = 0; i < 64; ++i)
    threads.emplace_back([&, i] {
      auto f = make_stop_flag();
      // Braced initialisers run left to right, and each thread writes only its own pre-sized
      // element.
      tokens[i] = RunToken{f, sc.generation, begin_stream(sc, f)};
      if (i % 7 == 0) stop_stream(sc);
    });
  for (auto& t : threads) t.join();
  int live = 0, current = 0;
  for (const auto& t : tokens) {
    live += t.live();
    current += t.current();
  }
  EXPECT_EQ(current, 1);
  // The newest run may itself have been stopped by a thread whose i is a multiple of 7, so zero
  // live runs is valid.
  EXPECT_LE(live, 1);
  EXPECT_EQ(sc.generation->load(), 64u);
}
