/*
 * Drives descriptor ownership and the whole-buffer read and write helpers against real pipes and a
 * socket pair. Each pipe test holds both ends through Pipe. In the large write a second thread
 * fills the pipe while the main thread interrupts and drains it, and the two results are compared
 * only after the join.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "util/fd.hpp"
#include "util/io.hpp"

using namespace vx;

namespace {

struct Pipe {
  UniqueFd r, w;
  Pipe() {
    int p[2];
    EXPECT_EQ(::pipe2(p, O_CLOEXEC), 0);
    r.reset(p[0]);
    w.reset(p[1]);
  }
};

void on_alarm(int) {}

}  // namespace

TEST(UniqueFd, ClosesOnDropAndMovesOwnership) {
  Pipe p;
  int raw = p.w.get();
  {
    UniqueFd moved = std::move(p.w);
    EXPECT_FALSE(p.w);
    EXPECT_EQ(moved.get(), raw);
  }
  // The number was saved while p.w still owned it, so probing it after the scope shows that the
  // new owner closed it.
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
  int kept = p.r.release();
  EXPECT_FALSE(p.r);
  EXPECT_EQ(::close(kept), 0);
}

// More than a pipe holds, so the writer is cut short and interrupted while
// the reader drains slowly.
TEST(WriteAll, WritesEverythingAcrossShortWritesAndSignals) {
  struct sigaction sa = {};
  struct sigaction old = {};
  sa.sa_handler = on_alarm;  // no SA_RESTART: blocked writes return EINTR
  ASSERT_EQ(::sigaction(SIGALRM, &sa, &old), 0);
  Pipe p;
  std::string payload(1 << 20, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
  std::string got;
  int rc = -1;
  std::thread writer([&] {
    rc = error_code_of(write_all(p.w.get(), payload));
    // The read_all below sees the end of the stream only once the write end is closed.
    p.w.reset();
  });
  // Twenty reads take at most 20 * 4096 = 81920 bytes of the 1048576, so the writer still has data
  // left and its thread is alive for each signal.
  for (int i = 0; i < 20; ++i) {
    ::pthread_kill(writer.native_handle(), SIGALRM);
    char buf[4096];
    ssize_t n = ::read(p.r.get(), buf, sizeof buf);
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(error_code_of(read_all(p.r.get(), got)), 0);
  writer.join();
  ::sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(got, payload);
}

TEST(WriteAll, ReportsTheErrorOfAClosedPeer) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  UniqueFd a(sv[0]);
  ::close(sv[1]);
  EXPECT_EQ(error_code_of(send_all(a.get(), "x")), EPIPE);  // and no SIGPIPE kills the test
  EXPECT_EQ(error_code_of(write_all(-1, "x")), EBADF);
  EXPECT_EQ(error_code_of(write_all(-1, "")), 0);
}

TEST(ReadAll, StopsPastTheLimit) {
  Pipe p;
  ASSERT_EQ(error_code_of(write_all(p.w.get(), std::string(100, 'a'))), 0);
  std::string out = "pre";
  EXPECT_EQ(error_code_of(read_all(p.r.get(), out, 10)), 0);  // returns without waiting for the end
  EXPECT_EQ(out.substr(0, 3), "pre");
  // The 3 bytes already there plus the limit of 10 make 13: a larger size shows that the read ran
  // past the limit instead of cutting at it.
  EXPECT_GT(out.size(), 13u);
  EXPECT_EQ(error_code_of(read_all(-1, out)), EBADF);
}
