#include "core/resolve.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testkit/silent_resolver.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

addrinfo stream_hints() {
  addrinfo h{};
  h.ai_socktype = SOCK_STREAM;
  return h;
}

std::size_t threads_now() {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

}  // namespace

TEST(Resolve, NumbersAndHostsFileNamesAnswer) {
  for (const char* host : {"127.0.0.1", "::1", "localhost"}) {
    auto r = resolve_until("test", host, "80", stream_hints(), std::chrono::steady_clock::now() + 5s);
    EXPECT_TRUE(r.ok()) << host << ": " << r.rc;
    EXPECT_FALSE(r.timed_out);
  }
}

// Run by the test below inside a namespace whose name server never answers.
TEST(Resolve, DISABLED_HungLookupsTimeOutOnFewThreads) {
  // The silent name server: takes the queries, answers none.
  int dns = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(dns, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(53);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(dns, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

  std::size_t before = threads_now();
  auto r =
      resolve_until("test", "hung.vx-test", "80", stream_hints(), std::chrono::steady_clock::now() + 300ms);
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.ok());
  for (std::size_t i = 0; i < 3 * kMaxLookupThreads; ++i) {
    auto again = resolve_until("test", "hung" + std::to_string(i) + ".vx-test", "80", stream_hints(),
                               std::chrono::steady_clock::now() + 20ms);
    EXPECT_TRUE(again.timed_out);
  }
  // Every lookup above is still stuck, yet the threads stay bounded.
  EXPECT_LE(threads_now(), before + kMaxLookupThreads);
  ::close(dns);
}

TEST(ResolveNet, HungLookupsTimeOutOnFewThreads) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs network namespaces";
  testkit::NetNs ns("vx-resolve");
  fs::path conf_dir = fs::path("/etc/netns") / ns.name();
  fs::create_directories(conf_dir);
  std::ofstream(conf_dir / "resolv.conf") << "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
  auto argv = ns.exec_prefix();
  argv.push_back(fs::read_symlink("/proc/self/exe").string());
  argv.push_back("--gtest_filter=Resolve.DISABLED_HungLookupsTimeOutOnFewThreads");
  argv.push_back("--gtest_also_run_disabled_tests");
  auto r = run_capture(argv, 60s);
  fs::remove_all(conf_dir);
  EXPECT_TRUE(r.success()) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

// The silent server's names hold their lookup threads for the resolver's
// own time-out (30 s a try): a lookup that ends well before that did not
// wait for them, however slow the machine.
constexpr auto kWellBeforeStuckEnd = 10s;

// Run inside a namespace whose name server never answers (below).
TEST(Resolve, DISABLED_StuckNamesLeaveHostsFileNamesAlone) {
  // Fifty names that will never resolve fill the first area's share...
  std::vector<PendingLookup> stuck;
  for (int i = 0; i < 50; ++i)
    stuck.push_back(start_lookup("first", "stuck" + std::to_string(i) + ".vx-test", "80", stream_hints()));
  // ...while another area's hosts-file name answers: any answer before this
  // deadline is one that did not wait for them.
  auto t0 = std::chrono::steady_clock::now();
  auto known = resolve_until("second", testkit::SilentResolverNs::kHostsName, "80", stream_hints(),
                             t0 + kWellBeforeStuckEnd);
  EXPECT_TRUE(known.ok()) << known.rc << (known.timed_out ? " (timed out)" : "");
  // Nor does it wait in the line of the area whose names are stuck.
  t0 = std::chrono::steady_clock::now();
  auto same = resolve_until("first", testkit::SilentResolverNs::kHostsName, "80", stream_hints(),
                            t0 + kWellBeforeStuckEnd);
  EXPECT_TRUE(same.ok()) << same.rc << (same.timed_out ? " (timed out)" : "");
  // A stuck name waiting in that line still ends by its own limit, not when
  // the line frees.
  t0 = std::chrono::steady_clock::now();
  auto late = resolve_until("first", "late.vx-test", "80", stream_hints(), t0 + 500ms);
  EXPECT_TRUE(late.timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, kWellBeforeStuckEnd);

  // when_done: once at its deadline for a stuck name, as soon as the files
  // have been looked at (off the caller's thread) for a known one, so the
  // known one comes first though it was asked second.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<std::string, std::chrono::steady_clock::duration>> fired;
  auto note = [&](std::string which) {
    return [&, which] {
      std::lock_guard lk(mu);
      fired.emplace_back(which, std::chrono::steady_clock::now() - t0);
      cv.notify_all();
    };
  };
  constexpr auto kWaitingLimit = 2s;
  t0 = std::chrono::steady_clock::now();
  auto waiting = start_lookup("first", "waiting.vx-test", "80", stream_hints());
  waiting.when_done(t0 + kWaitingLimit, note("waiting"));
  auto known_too = start_lookup("first", testkit::SilentResolverNs::kHostsName, "80", stream_hints());
  known_too.when_done(t0 + kWaitingLimit, note("known"));
  {
    std::unique_lock lk(mu);
    cv.wait_for(lk, 60s, [&] { return fired.size() == 2; });
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].first, "known");
    EXPECT_EQ(fired[1].first, "waiting");
    EXPECT_GE(fired[1].second, kWaitingLimit);
    EXPECT_LT(fired[1].second, kWellBeforeStuckEnd);
  }
  EXPECT_TRUE(waiting.wait_until(std::chrono::steady_clock::now()).timed_out);
  std::this_thread::sleep_for(100ms);
  std::lock_guard lk(mu);
  EXPECT_EQ(fired.size(), 2u);
}

TEST(ResolveNet, StuckNamesLeaveHostsFileNamesAlone) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs network namespaces";
  testkit::SilentResolverNs ns("vx-resolve-areas");
  ASSERT_TRUE(ns.ready());
  EXPECT_TRUE(ns.run_test_inside("Resolve.DISABLED_StuckNamesLeaveHostsFileNamesAlone"));
}

// Run inside a namespace of its own hosts file (below): the file is kept
// parsed between lookups and read again once it changes, even to a file of
// the same size.
TEST(Resolve, DISABLED_HostsFileReadAgainWhenChanged) {
  auto first_address = [](const std::string& host) {
    auto r = resolve_until("test", host, "80", stream_hints(), std::chrono::steady_clock::now() + 2s);
    if (!r.ok()) return std::string("(none)");
    char text[64] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(r.list->ai_addr)->sin_addr, text, sizeof text);
    return std::string(text);
  };
  std::ofstream("/etc/hosts") << "127.0.0.1 localhost known.vx-test\n";
  EXPECT_EQ(first_address("known.vx-test"), "127.0.0.1");
  EXPECT_EQ(first_address("KNOWN.vx-test"), "127.0.0.1");
  std::ofstream("/etc/hosts") << "127.0.0.3 localhost known.vx-test\n";
  EXPECT_EQ(first_address("known.vx-test"), "127.0.0.3");
  std::ofstream hosts("/etc/hosts");
  for (int i = 0; i < 1000; ++i) hosts << "10.0." << i / 256 << "." << i % 256 << " n" << i << ".vx-test\n";
  hosts << "127.0.0.4 later.vx-test # a comment\n";
  hosts.close();
  EXPECT_EQ(first_address("later.vx-test"), "127.0.0.4");
  EXPECT_EQ(first_address("n999.vx-test"), "10.0.3.231");
  // An international name is asked for in its wire form.
  std::ofstream("/etc/hosts") << "127.0.0.6 xn--bcher-kva.vx-test\n";
  EXPECT_EQ(first_address("bücher.vx-test"), "127.0.0.6");
  EXPECT_EQ(first_address("BÜCHER.vx-test"), "127.0.0.6");
}

TEST(ResolveNet, HostsFileReadAgainWhenChanged) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs network namespaces";
  testkit::SilentResolverNs ns("vx-resolve-hosts");
  ASSERT_TRUE(ns.ready());
  EXPECT_TRUE(ns.run_test_inside("Resolve.DISABLED_HostsFileReadAgainWhenChanged"));
}

// Run inside a namespace of its own (below): a hosts file that is a FIFO no
// one writes holds no lookup past its limit, and once a normal file takes
// its place the next lookup answers from it, though the old read never ended.
TEST(Resolve, DISABLED_HostsFileFifoThenNormalFile) {
  const std::string dir = testkit::make_temp_dir("vx-resolve-fifo");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(testkit::sh("mount --bind " + dir + "/fifo /etc/hosts").exit_code(), 0);
  auto t0 = std::chrono::steady_clock::now();
  auto stuck = resolve_until("test", "fresh.vx-test", "80", stream_hints(), t0 + 500ms);
  EXPECT_TRUE(stuck.timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, kWellBeforeStuckEnd);  // the FIFO never ends

  std::ofstream(dir + "/hosts") << "127.0.0.5 fresh.vx-test\n";
  ASSERT_EQ(testkit::sh("mount --bind " + dir + "/hosts /etc/hosts").exit_code(), 0);
  auto fresh =
      resolve_until("test", "fresh.vx-test", "80", stream_hints(), std::chrono::steady_clock::now() + 5s);
  ASSERT_TRUE(fresh.ok()) << fresh.rc << (fresh.timed_out ? " (timed out)" : "");
  char text[64] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(fresh.list->ai_addr)->sin_addr, text, sizeof text);
  EXPECT_STREQ(text, "127.0.0.5");
  // The old read ends: its outcome, now stale, changes nothing.
  {
    std::ofstream(dir + "/fifo") << "127.0.0.9 fresh.vx-test\n";
  }
  auto again =
      resolve_until("test", "fresh.vx-test", "80", stream_hints(), std::chrono::steady_clock::now() + 5s);
  ASSERT_TRUE(again.ok());
  ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(again.list->ai_addr)->sin_addr, text, sizeof text);
  EXPECT_STREQ(text, "127.0.0.5");
}

TEST(ResolveNet, HostsFileFifoThenNormalFile) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs network namespaces";
  testkit::SilentResolverNs ns("vx-resolve-fifo");
  ASSERT_TRUE(ns.ready());
  EXPECT_TRUE(ns.run_test_inside("Resolve.DISABLED_HostsFileFifoThenNormalFile"));
}
