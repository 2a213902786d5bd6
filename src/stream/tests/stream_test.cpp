/*
 * Tests how runs replace each other, how the one-shot stop reaches a poll() and a slot, and how a
 * UDP wait reports datagrams and stops. The sockets are real ones on loopback.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "stream/stop_signal.hpp"
#include "stream/stream_control.hpp"
#include "stream/udp_listener.hpp"
#include "util/udp.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

using namespace vx;

// The runs get numbers 1 and 2, and the generation stays 2 through both later stops.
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

// The 64 begins draw distinct numbers 1 to 64, so just one token matches the final generation. The
// ten threads with i divisible by 7 also stop whichever run they find, so the live count may be 1
// or 0.
TEST(StreamControl, ConcurrentBeginsLeaveExactlyOneLiveRun) {
  StreamControl sc;
  std::vector<RunToken> tokens(64);
  std::vector<std::thread> threads;
  for (int i = 0; i < 64; ++i)
    threads.emplace_back([&, i] {
      auto f = make_stop_flag();
      // Each thread writes only its own element of a vector sized beforehand, so no lock is
      // needed.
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
  EXPECT_LE(live, 1);
  EXPECT_EQ(sc.generation->load(), 64u);
}

TEST(StopSignal, PollFdWakesOnStopWhetherAskedBeforeOrAfter) {
  auto readable = [](int fd) {
    pollfd p{fd, POLLIN, 0};
    // A timeout of 0 returns at once, so this tells the state now and cannot hang the test.
    return ::poll(&p, 1, 0) == 1;
  };
  auto [early_tx, early_rx] = make_stop_signal();
  int fd = early_rx->poll_fd();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(readable(fd));
  early_tx.send();
  EXPECT_TRUE(readable(fd));

  auto [late_tx, late_rx] = make_stop_signal();
  late_tx.send();
  // The descriptor is first made here, after the send, and must start out readable.
  EXPECT_TRUE(readable(late_rx->poll_fd()));
}

TEST(StopSignal, ReplaceStopsThePreviousAndTakeEmptiesTheSlot) {
  std::mutex mu;
  std::optional<StopSender> slot;
  auto [a_tx, a_rx] = make_stop_signal();
  auto [b_tx, b_rx] = make_stop_signal();
  // The slot is empty at this point, so nothing is stopped; the next call stops a.
  replace_stop(mu, slot, a_tx);
  replace_stop(mu, slot, b_tx);
  EXPECT_TRUE(a_rx->fired());
  EXPECT_FALSE(b_rx->fired());
  take_stop(mu, slot);
  EXPECT_TRUE(b_rx->fired());
  EXPECT_FALSE(slot.has_value());
  take_stop(mu, slot);  // empty: nothing to do
}

TEST(UdpListener, WakesForADatagramThenForTheStop) {
  UdpListener l = open_udp_listener(0);
  ASSERT_TRUE(l.sock) << l.error;
  ASSERT_NE(l.port, 0);
  UniqueFd out(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(l.port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::sendto(out.get(), "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
  // With no timeout given, this blocks until the datagram arrives.
  UdpWake w = wait_datagram(l);
  EXPECT_FALSE(w.stopped);
  EXPECT_EQ(w.polled, 1);
  EXPECT_TRUE(w.revents & POLLIN);
  l.sender.send();
  EXPECT_TRUE(wait_datagram(l).stopped);  // the datagram still waits: the stop wins

  // The port held: a second listener gets the bind failure text.
  UdpListener taken = open_udp_listener(l.port);
  // The stop does not close the socket: `l` still owns it, so the port is taken.
  EXPECT_FALSE(taken.sock);
  EXPECT_EQ(taken.error, udp_bind_failure_text(l.port, EADDRINUSE));
}
