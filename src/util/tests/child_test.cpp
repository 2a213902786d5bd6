#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "testkit/testkit.hpp"
#include "util/child.hpp"
#include "util/lines.hpp"

using namespace vx;

TEST(Child, CapturesOutputAndExitCode) {
  auto r = run_capture({"sh", "-c", "echo out; echo err >&2; exit 3"}, std::chrono::seconds(5));
  EXPECT_EQ(r.spawn_error, 0);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
  EXPECT_EQ(r.exit_code(), 3);
}

TEST(Child, MissingProgramReportsErrno) {
  int err = 0;
  auto c = Child::spawn({"vx-no-such-program"}, {}, &err);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(err, ENOENT);
}

TEST(Child, TimeoutKillsAndReaps) {
  std::string dir = testkit::make_temp_dir("vx-child");
  std::string pid_file = dir + "/pid";
  auto r = run_capture({"sh", "-c", "echo $$ > " + pid_file + "; exec sleep 30"}, std::chrono::seconds(1));
  EXPECT_TRUE(r.timed_out);
  std::ifstream f(pid_file);
  int pid = 0;
  f >> pid;
  ASSERT_GT(pid, 0);
  // Gone, not left to finish its sleep: killed and reaped before the return.
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
  std::filesystem::remove_all(dir);
}

TEST(Child, SigpipeDefaultAndNoInheritedDescriptors) {
  // We ignore SIGPIPE; the child must not inherit that, nor our descriptors.
  std::signal(SIGPIPE, SIG_IGN);
  int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose
  ASSERT_GE(leaked, 0);
  auto r = run_capture({"sh", "-c", "grep SigIgn /proc/self/status; ls /proc/self/fd | wc -l"},
                       std::chrono::seconds(5));
  ::close(leaked);
  // SigIgn mask: bit 13 (SIGPIPE) must be clear.
  auto pos = r.out.find("SigIgn:");
  ASSERT_NE(pos, std::string::npos);
  unsigned long long mask = std::stoull(r.out.substr(pos + 7, 24), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u);
  // 0, 1, 2 and the one ls opens to list.
  EXPECT_EQ(std::stoi(r.out.substr(r.out.find('\n') + 1)), 4);
}

TEST(Child, KillAfterReapDoesNothing) {
  int err = 0;
  auto c = Child::spawn({"true"}, {}, &err);
  ASSERT_TRUE(c);
  c->wait();
  EXPECT_TRUE(c->reaped());
  c->kill();  // must not signal a pid that may have been reused
  EXPECT_EQ(exit_code_of(c->wait()), 0);
}

TEST(LineReader, SplitsCrLfAndKeepsLastPartialLine) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  std::string data = "a\r\nb\n\nlast";
  ASSERT_EQ(::write(p[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ::close(p[1]);
  LineReader r(p[0]);
  std::vector<std::string> lines;
  while (auto l = r.next()) lines.push_back(*l);
  ::close(p[0]);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "last"}));
}
