#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "scan/connect_probe.hpp"
#include "scan/ports.hpp"
#include "scan/scan.hpp"
#include "testkit/testkit.hpp"

using namespace vx;

namespace {

std::string spec_error(const std::string& spec) {
  auto r = parse_ports_spec(spec);
  return r ? "" : r.error().text;
}

// A listening socket on 127.0.0.1 with a system-chosen port.
struct Listener {
  int fd = -1;
  std::uint16_t port = 0;
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd); }
};

// The limit counts descriptor numbers, not descriptors: the gaps below the
// highest one open are filled while this lives, so that a limit of the
// descriptors open now plus N leaves exactly N free.
struct NoGaps {
  std::vector<int> fillers;
  NoGaps() {
    int highest = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::stoi(e.path().filename().string()));
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
      if (fd > highest) {
        ::close(fd);
        break;
      }
      fillers.push_back(fd);
    }
  }
  ~NoGaps() {
    for (int fd : fillers) ::close(fd);
  }
  // The descriptors open in this process now.
  static std::size_t open_now() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n - 1;  // the listing's own
  }
};

}  // namespace

TEST(PortsSpec, ParsesLists) {
  struct {
    const char* spec;
    std::vector<std::uint16_t> want;
  } rows[] = {
      {"22, 80-82,,443", {22, 80, 81, 82, 443}},
      {"443,22,22", {22, 443}},
      {"80-80", {80}},
      {" 80 - 82 ", {80, 81, 82}},
      {"+80", {80}},
      {"65535", {65535}},
  };
  for (const auto& r : rows) {
    auto got = parse_ports_spec(r.spec);
    ASSERT_TRUE(got) << r.spec << ": " << got.error().text;
    EXPECT_EQ(*got, r.want) << r.spec;
  }
  auto widest = parse_ports_spec("1-2048");
  ASSERT_TRUE(widest) << widest.error().text;
  EXPECT_EQ(widest->size(), 2048u);
}

TEST(PortsSpec, RefusesWithTheFirstBadPiece) {
  struct {
    const char* spec;
    const char* want;
  } rows[] = {
      {"0", "Ports must be 1–65535: 0"},
      {"65536", "Ports must be 1–65535: 65536"},
      {"99999999999", "Invalid port: 99999999999"},
      {"8 0", "Invalid port: 8 0"},
      {"90-80", "Range start > end: 90-80"},
      {"80-", "Invalid port range: 80-"},
      {"-80", "Invalid port range: -80"},
      {"1-2-3", "Invalid port range: 1-2-3"},
      {"0-5", "Ports must be 1–65535: 0-5"},
      {"22,abc", "Invalid port: abc"},
      {"abc,0", "Invalid port: abc"},
      {" , ,", "No valid ports specified"},
      {"1-2049", "Too many ports (2049). Limit a scan to 2048 ports."},
  };
  for (const auto& r : rows) EXPECT_EQ(spec_error(r.spec), r.want) << r.spec;
  // A huge piece is quoted by its beginning.
  const std::string digits(4 << 20, '9');
  EXPECT_EQ(spec_error("22," + digits), "Invalid port: " + digits.substr(0, 100) + "\u2026");
  EXPECT_EQ(spec_error("1-" + digits), "Invalid port range: 1-" + digits.substr(0, 98) + "\u2026");
}

TEST(PortsSpec, ServiceNames) {
  EXPECT_STREQ(service_name(22), "ssh");
  EXPECT_STREQ(service_name(67), "dhcp");
  EXPECT_STREQ(service_name(68), "dhcp");
  EXPECT_STREQ(service_name(27017), "mongodb");
  EXPECT_EQ(service_name(8081), nullptr);
}

TEST(PortScan, ArgumentChecksAndTexts) {
  testkit::Harness h(register_scan_commands);
  struct {
    const char* args;
    const char* want;
  } rows[] = {
      {R"({"target":"   ","ports":"junk","timeoutMs":1})", "invalid args `ports` for command `port_scan`"},
      {R"({"target":"   ","ports":[],"timeoutMs":1})", "Enter a target host or IP"},
      {R"({"target":"127.0.0.1","ports":[],"timeoutMs":1})", "No ports to scan"},
  };
  for (const auto& r : rows) {
    auto a = h.call("port_scan", r.args);
    ASSERT_FALSE(a.ok) << r.args;
    EXPECT_EQ(a.error.rfind(r.want, 0), 0u) << a.error;
  }
  Json many = Json::array();
  for (int i = 0; i < 2049; ++i) many.push_back(1 + i % 5);
  auto a = h.call_json("port_scan", Json{{"target", "127.0.0.1"}, {"ports", many}, {"timeoutMs", 50}});
  EXPECT_EQ(a.error, "Too many ports (2049). Limit a scan to 2048 ports.");
}

TEST(PortScan, LoopbackListenersOpenOthersClosedSortedStable) {
  testkit::Harness h(register_scan_commands);
  Listener a, b;
  Listener gone;
  std::uint16_t closed = gone.port;
  ::close(gone.fd);
  gone.fd = -1;
  Json ports = {b.port, closed, a.port, b.port, 22};
  for (const char* target : {"127.0.0.1", " [::ffff:127.0.0.1] ", "::ffff:127.0.0.1"}) {
    auto r = h.call_json("port_scan", Json{{"target", target}, {"ports", ports}, {"timeoutMs", 0}});
    ASSERT_TRUE(r.ok) << target << ": " << r.error;
    ASSERT_EQ(r.value.size(), 5u);
    std::map<int, int> opened;
    std::uint16_t last = 0;
    for (const auto& row : r.value) {
      ASSERT_EQ(row.size(), 4u);
      EXPECT_EQ(row.begin().key(), "port");
      std::uint16_t p = row["port"];
      EXPECT_LE(last, p);
      last = p;
      if (row["open"].get<bool>()) opened[p]++;
      EXPECT_EQ(row["state"], row["open"].get<bool>() ? "open" : "closed") << p;
      if (p == 22)
        EXPECT_EQ(row["service"], "ssh");
      else
        EXPECT_TRUE(row["service"].is_null() || row["service"].is_string());
    }
    EXPECT_EQ(opened[a.port], 1) << target;
    EXPECT_EQ(opened[b.port], 2) << target;
    EXPECT_EQ(opened.count(closed), 0u) << target;
  }
}

// With few descriptors free a run takes at most half of them and still
// probes every port, and another user of descriptors beside it keeps finding
// one; with none free it fails rather than call the ports closed.
TEST(ConnectChains, FewDescriptorsFree) {
  Listener open;
  Listener gone;
  std::uint16_t closed = gone.port;
  ::close(gone.fd);
  gone.fd = -1;
  auto at = [](std::uint16_t port) { return *parse_ip_literal("127.0.0.1", port); };
  // Few attempts at the listener, which accepts none: its queue stays short.
  std::vector<std::vector<SockAddr>> chains{{at(open.port), at(closed)}};
  for (int i = 0; i < 40; ++i) chains.push_back({at(closed)});
  chains.push_back({at(open.port)});
  std::vector<std::vector<Reach>> want{{Reach::Open, Reach::Closed}};
  for (int i = 0; i < 40; ++i) want.push_back({Reach::Closed});
  want.push_back({Reach::Open});

  NoGaps dense;
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
  struct {
    std::size_t free;
    bool beside;
  } rows[] = {{0, false}, {1, false}, {2, true}, {3, true}, {12, true}};
  for (const auto& r : rows) {
    // The thread is under way before the limit is lowered: the sanitizers'
    // checks of its start want descriptors of their own.
    enum Stage { Starting, Waiting, Running, Over };
    std::atomic<Stage> stage{Starting};
    std::atomic<int> refused{0};
    std::thread beside([&] {
      stage = Waiting;
      while (stage == Waiting) std::this_thread::yield();
      while (r.beside && stage == Running) {
        int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
          ++refused;
        else
          ::close(fd);
      }
    });
    while (stage == Starting) std::this_thread::yield();
    rlimit low{static_cast<rlim_t>(NoGaps::open_now() + r.free), was.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    stage = Running;
    ConnectRun run = run_connect_chains(chains, 100, std::chrono::milliseconds(2000));
    stage = Over;
    beside.join();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &was), 0);
    if (r.free == 0) {
      EXPECT_EQ(run.error, "Too many open files (os error 24)");
      EXPECT_TRUE(run.reach.empty());
      continue;
    }
    EXPECT_FALSE(run.error) << r.free << " free: " << *run.error;
    EXPECT_EQ(run.reach, want) << r.free << " free";
    EXPECT_EQ(refused, 0) << r.free << " free";
  }
}
