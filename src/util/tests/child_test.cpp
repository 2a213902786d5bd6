#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testkit/testkit.hpp"
#include "util/child.hpp"
#include "util/io.hpp"
#include "util/lines.hpp"
#include "util/os_error.hpp"

using namespace vx;

TEST(Child, CapturesOutputAndExitCode) {
  auto r = run_capture({"sh", "-c", "echo out; echo err >&2; exit 3"}, std::chrono::seconds(5));
  EXPECT_EQ(r.spawn_error, 0);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
  EXPECT_EQ(r.exit_code(), 3);
}

TEST(Child, MissingProgramReportsErrno) {
  auto c = Child::spawn({"vx-no-such-program"}, {});
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().code, ENOENT);
  EXPECT_EQ(c.error().text, os_error_text(ENOENT));
}

// An empty or relative entry of the program path never reaches the current
// folder.
TEST(Child, FindProgramSkipsEmptyAndRelativePathEntries) {
  std::string dir = testkit::make_temp_dir("vx-child");
  std::filesystem::create_directories(dir + "/bin");
  for (const char* p : {"/pkexec", "/vx-cwd-only", "/bin/vx-cwd-only"})
    testkit::write_script(dir + p, "#!/bin/sh\n");
  auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  for (const char* path : {":/usr/bin", "/usr/bin:", "/usr/bin::/bin", "bin:/usr/bin", ".:/usr/bin"}) {
    EXPECT_EQ(find_program_in("vx-cwd-only", path), "") << path;
    std::string pkexec = find_program_in("pkexec", path);
    EXPECT_TRUE(pkexec.empty() || pkexec == "/usr/bin/pkexec") << path << ": " << pkexec;
    SpawnOptions opts;
    opts.path = path;
    EXPECT_FALSE(Child::spawn({"vx-cwd-only"}, opts)) << path;
  }
  EXPECT_EQ(find_program_in("vx-cwd-only", ":" + dir + "/bin"), dir + "/bin/vx-cwd-only");
  EXPECT_EQ(find_program_in("pkexec", ":/nonexistent"), "");
  std::filesystem::current_path(old_cwd);
  std::filesystem::remove_all(dir);
}

// A program named without a folder is looked up in the path the start was
// given (the application's, read once at start), not in the environment.
TEST(Child, LooksUpInTheGivenPath) {
  std::string dir = testkit::make_temp_dir("vx-child");
  testkit::write_script(dir + "/vx-only-here", "#!/bin/sh\nexit 7\n");
  SpawnOptions opts;
  opts.path = "/nonexistent:" + dir;
  auto here = Child::spawn({"vx-only-here"}, opts);
  ASSERT_TRUE(here) << here.error().text;
  EXPECT_EQ(exit_code_of((*here)->wait()), 7);
  EXPECT_EQ(run_capture({"vx-only-here"}, std::chrono::seconds(5), nullptr, dir).exit_code(), 7);
  auto elsewhere = Child::spawn({"vx-only-here"}, {});
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error().code, ENOENT);
  std::filesystem::remove_all(dir);
}

TEST(Child, FailedExecReportsItsErrno) {
  // Found on the path but not executable: the failure comes from the exec.
  std::string dir = testkit::make_temp_dir("vx-child");
  std::string script = dir + "/script";
  std::ofstream(script) << "#!/bin/sh\n";
  auto c = Child::spawn({script}, {});
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().code, EACCES);
  std::filesystem::remove_all(dir);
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
  // Gone, not left to finish its sleep: killed and reaped before the return,
  // so no longer a child of ours (asked without reaping; a number reused since
  // cannot pass for it).
  siginfo_t info{};
  EXPECT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT), -1);
  EXPECT_EQ(errno, ECHILD);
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

// A child's messages are what the page words in its own language: they come
// in the C locale whatever the desktop sets, unless the caller names one.
TEST(Child, MessagesInTheCLocaleWithoutTheDesktopsLanguage) {
  ::setenv("LANGUAGE", "de:fr", 1);
  ::setenv("LOCPATH", "/tmp/vx-no-locales", 1);
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  auto r = run_capture({"sh", "-c", "echo \"$LC_ALL|${LANGUAGE-unset}|${LOCPATH-unset}|$LANG\""},
                       std::chrono::seconds(5));
  SpawnOptions opts;
  opts.env = {"LC_ALL=fr_FR.UTF-8"};
  auto named = Child::spawn({"sh", "-c", "echo \"$LC_ALL\""}, opts);
  ::unsetenv("LANGUAGE");
  ::unsetenv("LOCPATH");
  ::unsetenv("LC_ALL");
  EXPECT_EQ(r.out,
            "C.UTF-8|unset|unset|" + std::string(std::getenv("LANG") ? std::getenv("LANG") : "") + "\n");
  ASSERT_TRUE(named) << named.error().text;
  int fd = (*named)->take_stdout();
  LineReader lines(fd, 256);
  auto line = lines.next();
  ::close(fd);
  ASSERT_TRUE(line && *line);
  EXPECT_EQ(**line, "fr_FR.UTF-8");
  (*named)->wait();
}

// On a terminal a program that holds its output back on a pipe writes each
// line as it prints it, and its complaints come the same way.
TEST(Child, OnATerminalLinesComeAsTheyArePrinted) {
  SpawnOptions opts;
  opts.terminal = true;
  auto started = Child::spawn(
      {"python3", "-c", "import sys, time; print('one'); print('two', file=sys.stderr); time.sleep(30)"},
      opts);
  ASSERT_TRUE(started) << started.error().text;
  auto& c = *started;
  int fd = c->take_stdout();
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(::isatty(fd));
  // Read while the program still runs: nothing waits for its end.
  LineReader reader(fd, 256);
  std::vector<std::string> got;
  auto read_two = std::async(std::launch::async, [&] {
    for (int i = 0; i < 2; ++i) {
      auto l = reader.next();
      if (!l || !*l) break;
      got.push_back(**l);
    }
  });
  EXPECT_EQ(read_two.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(c->reaped());
  c->kill_and_reap();
  read_two.wait();
  ::close(fd);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two"}));
}

// Makes the kernel hand out `pid` next (root only); false when it cannot.
bool next_pid_is(pid_t pid) {
  std::ofstream f("/proc/sys/kernel/ns_last_pid");
  f << pid - 1;
  f.flush();
  return static_cast<bool>(f);
}

TEST(Child, KillAfterReapDoesNothing) {
  auto started = Child::spawn({"true"}, {});
  ASSERT_TRUE(started) << started.error().text;
  auto c = std::move(*started);
  c->wait();
  EXPECT_TRUE(c->reaped());
  EXPECT_FALSE(c->kill());
  EXPECT_EQ(exit_code_of(c->wait()), 0);

  // A process that now holds the reaped child's pid is left alone.
  std::unique_ptr<Child> other;
  for (int tries = 0; tries < 100 && !other; ++tries) {
    if (!next_pid_is(c->pid())) GTEST_SKIP() << "cannot choose the next pid here";
    auto next = Child::spawn({"sleep", "30"}, {});
    ASSERT_TRUE(next) << next.error().text;
    if ((*next)->pid() == c->pid()) other = std::move(*next);
  }
  if (!other) GTEST_SKIP() << "another process took the pid first";
  EXPECT_FALSE(c->kill());
  auto running = other->try_wait();
  ASSERT_TRUE(running) << running.error().text;
  EXPECT_FALSE(running->has_value());
  EXPECT_TRUE(other->kill());
  int st = other->wait();
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL);
}

TEST(Child, KillFromAnotherThreadEndsWait) {
  auto started = Child::spawn({"sleep", "30"}, {});
  ASSERT_TRUE(started) << started.error().text;
  auto c = std::move(*started);
  std::promise<int> status;
  auto waited = status.get_future();
  std::thread waiter([&] { status.set_value(c->wait()); });
  // Give the waiter time to be inside wait() before the kill.
  EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_TRUE(c->kill());
  int st = waited.get();
  waiter.join();
  // Killed, not ended by itself after its 30 s.
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL);
  EXPECT_TRUE(c->reaped());
}

TEST(Child, DestroyingARunningChildKillsAndReapsIt) {
  auto started = Child::spawn({"sleep", "30"}, {});
  ASSERT_TRUE(started) << started.error().text;
  auto c = std::move(*started);
  pid_t pid = c->pid();
  c.reset();
  // Nothing left to wait for: neither running nor a zombie.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Child, WaitUntilGivesUpAtTheDeadline) {
  auto started = Child::spawn({"sleep", "30"}, {});
  ASSERT_TRUE(started) << started.error().text;
  auto c = std::move(*started);
  EXPECT_FALSE(c->wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
  EXPECT_FALSE(c->reaped());
  auto quick = Child::spawn({"sh", "-c", "exit 4"}, {});
  ASSERT_TRUE(quick) << quick.error().text;
  auto st = (*quick)->wait_until(std::chrono::steady_clock::now() + std::chrono::seconds(10));
  ASSERT_TRUE(st);
  EXPECT_EQ(exit_code_of(*st), 4);
}

TEST(Child, ReapedBehindItsBackReportsTheFailedQuery) {
  auto started = Child::spawn({"true"}, {});
  ASSERT_TRUE(started) << started.error().text;
  auto c = std::move(*started);
  ASSERT_EQ(::waitpid(c->pid(), nullptr, 0), c->pid());
  auto st = c->try_wait();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, ECHILD);
  // Never waited on or signalled again.
  EXPECT_TRUE(c->reaped());
  EXPECT_FALSE(c->kill());
}

namespace {

// Every line `data` yields through a pipe, then what ended the reading
// ("end" or the error text).
std::pair<std::vector<std::string>, std::string> read_lines(const std::string& data, std::size_t bound) {
  // The reader may stop first: the writer then meets EPIPE, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  int p[2];
  if (::pipe(p) != 0) return {{}, "pipe"};
  auto writer = std::async(std::launch::async, [&] {
    (void)write_all(p[1], data);
    ::close(p[1]);
  });
  LineReader r(p[0], bound);
  std::vector<std::string> lines;
  std::string end;
  for (;;) {
    auto l = r.next();
    if (!l) {
      end = l.error().text;
      break;
    }
    if (!*l) {
      end = "end";
      break;
    }
    lines.push_back(**l);
  }
  ::close(p[0]);
  writer.wait();
  return {lines, end};
}

}  // namespace

TEST(LineReader, SplitsLinesWithinTheBound) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string data;
    std::size_t bound;
    Lines lines;
    std::string end;
  };
  const Case cases[] = {
      {"a\r\nb\n\nlast", 8, {"a", "b", "", "last"}, "end"},
      {"", 8, {}, "end"},
      {"12345678\r\n12345678", 8, {"12345678", "12345678"}, "end"},
      {"ok\n123456789\nnever", 8, {"ok"}, "A line is longer than 8 bytes"},
      {"ok\n123456789", 8, {"ok"}, "A line is longer than 8 bytes"},
      // A runaway line is refused without waiting for its end.
      {"ok\n" + std::string(1 << 20, 'x'), 1000, {"ok"}, "A line is longer than 1000 bytes"},
  };
  for (const auto& c : cases) {
    auto [lines, end] = read_lines(c.data, c.bound);
    EXPECT_EQ(lines, c.lines) << c.data.substr(0, 40);
    EXPECT_EQ(end, c.end) << c.data.substr(0, 40);
  }
  // Lines that straddle the reads, many to a read and one over many reads.
  std::string many;
  Lines expect;
  for (int i = 0; i < 5000; ++i) {
    expect.emplace_back(static_cast<std::size_t>(i % 37), 'a' + i % 26);
    many += expect.back() + (i % 3 ? "\n" : "\r\n");
  }
  expect.emplace_back(200000, 'z');
  many += expect.back() + "\n";
  auto [lines, end] = read_lines(many, 200000);
  EXPECT_EQ(lines, expect);
  EXPECT_EQ(end, "end");
}

TEST(LineReader, ReadErrorIsAnErrorNotTheEnd) {
  // A write-only descriptor cannot be read: EBADF.
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  LineReader r(fd, 64);
  auto l = r.next();
  ::close(fd);
  ASSERT_FALSE(l);
  EXPECT_EQ(l.error().code, EBADF);
  EXPECT_EQ(l.error().text, "Could not read: Bad file descriptor (os error 9)");
}

// A long line arriving in small writes comes out whole (bench/lines times
// it against the same line in one write).
TEST(LineReader, LongLineInSmallPieces) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const std::size_t size = 16u << 20;
  auto writer = std::async(std::launch::async, [&] {
    std::string piece(4096, 'x');
    for (std::size_t done = 0; done < size; done += piece.size()) (void)write_all(p[1], piece);
    (void)write_all(p[1], "\n");
    ::close(p[1]);
  });
  LineReader r(p[0], size);
  auto l = r.next();
  writer.wait();
  ::close(p[0]);
  ASSERT_TRUE(l && *l);
  EXPECT_EQ((*l)->size(), size);
}
