#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "core/runtime.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "tftp/packet.hpp"
#include "tftp/server.hpp"
#include "tftp/transfer.hpp"

using namespace vx;
using namespace std::chrono_literals;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 512) & 0xff);
  return s;
}

// A raw client on loopback that remembers where each reply came from.
class RawClient {
 public:
  // Any address of 127.0.0.0/8 stands for another host.
  explicit RawClient(const char* local = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, local, &a.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  RawClient(RawClient&& o) noexcept : last_port(o.last_port), fd_(std::exchange(o.fd_, -1)) {}
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  void send(int port, const std::string& bytes) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  // Next datagram within `limit`; last_port tells its source port.
  std::optional<TftpPacket> recv(std::chrono::milliseconds limit = 3s) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
    char buf[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return std::nullopt;
    last_port = ntohs(from.sin_port);
    return parse_tftp_packet(std::string(buf, static_cast<std::size_t>(n)));
  }
  int last_port = 0;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Transfers run side by side, so their events interleave: find by name.
Json event_of(const std::vector<Json>& evs, const std::string& filename, const std::string& status) {
  for (const auto& e : evs)
    if (e["filename"] == filename && e["status"] == status) return e;
  return Json();
}

std::string rrq(const std::string& name) { return "\0\1"s + name + "\0octet\0"s; }
std::string wrq(const std::string& name) { return "\0\2"s + name + "\0octet\0"s; }

// A download whose ACK of block `slow_block` comes `delay` late, as a slow
// device's would; it repeats its last packet when nothing comes, as clients
// do. `answered` turns true once its first ACK is out. The content, or
// nothing when the transfer failed.
std::optional<std::string> slow_download(RawClient& c, int port, const std::string& name,
                                         std::chrono::milliseconds delay, std::uint16_t slow_block = 1,
                                         std::atomic<bool>* answered = nullptr) {
  std::string got, last = rrq(name);
  int tid = 0;
  c.send(port, last);
  for (std::uint16_t want = 1;; ++want) {
    std::optional<TftpPacket> p;
    for (int tries = 0; tries < 8;) {
      p = c.recv(1s);
      if (!p) {
        c.send(tid ? tid : port, last);
        ++tries;
        continue;
      }
      if (tid && c.last_port != tid) {  // another transfer's
        p.reset();
        continue;
      }
      auto* d = std::get_if<TftpData>(&*p);
      if (!d) return std::nullopt;
      if (d->block == want) break;
    }
    if (!p) return std::nullopt;
    tid = c.last_port;
    auto& d = std::get<TftpData>(*p);
    if (want == slow_block) std::this_thread::sleep_for(delay);
    got += d.payload;
    last = build_tftp_ack(want);
    c.send(tid, last);
    if (answered) *answered = true;
    if (d.payload.size() < 512) return got;
  }
}

// A count one thread keeps and another waits on.
class Gauge {
 public:
  void set(int v) {
    {
      std::lock_guard lk(mu_);
      value_ = v;
    }
    cv_.notify_all();
  }
  // True once `pred` holds for the count; `limit` only guards against a hang.
  bool wait(const std::function<bool(int)>& pred, std::chrono::seconds limit = 60s) {
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, limit, [&] { return pred(value_); });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int value_ = 0;
};

// Asks for `name` until the server hands out a transfer rather than an
// ERROR, `every` apart; leaves that transfer unanswered.
bool served_eventually(RawClient& c, int port, const std::string& name, std::chrono::seconds limit = 60s,
                       std::chrono::milliseconds every = 100ms) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    c.send(port, rrq(name));
    auto p = c.recv(every);
    if (p && std::holds_alternative<TftpData>(*p)) return true;
    if (p) std::this_thread::sleep_for(every);  // refused: ask again later
  }
  return false;
}

// Sends `total` requests at about `per_second`, spread over `from`.
void flood(std::vector<RawClient>& from, int port, const std::string& request, int total, int per_second) {
  auto start = std::chrono::steady_clock::now();
  for (int sent = 0; sent < total; ++sent) {
    from[static_cast<std::size_t>(sent) % from.size()].send(port, request);
    if (sent % 10 == 9)
      std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * sent / per_second));
  }
}

class TftpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testkit::make_temp_dir("vx-tftp");
    served = fs::path(root) / "served";
    fs::create_directories(served / "sub");
  }
  void TearDown() override {
    h.call("tftp_stop");
    fs::remove_all(root);
  }
  // Starts a server with `limits`.
  int start(bool writable = true, int port = 0) {
    h.set(limits);
    auto a =
        h.call_json("tftp_start", Json{{"dir", served.string()}, {"port", port}, {"writable", writable}});
    EXPECT_TRUE(a.ok) << a.error;
    return a.ok ? a.value.get<int>() : -1;
  }
  // The events of transfers until `n` of them have ended.
  std::vector<Json> finished(std::size_t n) {
    auto ended = [](const std::vector<testkit::RecordedEvent>& evs) {
      std::size_t k = 0;
      for (auto& e : evs)
        if (e.name == "tftp://transfer" && e.payload["status"] != "start") ++k;
      return k;
    };
    EXPECT_TRUE(h.sink->wait_until([&](auto& evs) { return ended(evs) >= n; }, 10s));
    std::vector<Json> out;
    for (auto& e : h.sink->events("tftp://transfer")) out.push_back(e.payload);
    return out;
  }
  testkit::Harness h{register_tftp_commands};
  TftpLimits limits;
  std::string root;
  fs::path served;
};

}  // namespace

TEST_F(TftpServer, TftpHpaAndCurlDownloadAndUpload) {
  write(served / "fw.bin", pattern(70000));
  int port = start();
  std::string p = std::to_string(port), out = root + "/got";
  testkit::must("cd " + root + " && tftp 127.0.0.1 " + p + " -m binary -c get fw.bin got");
  EXPECT_EQ(testkit::read_file(out), pattern(70000));
  testkit::must("curl -sS -o " + root + "/got2 tftp://127.0.0.1:" + p + "/fw.bin");
  EXPECT_EQ(testkit::read_file(root + "/got2"), pattern(70000));

  write(root + "/up.bin", pattern(1536));
  testkit::must("cd " + root + " && tftp 127.0.0.1 " + p + " -m binary -c put up.bin sub/up.bin");
  EXPECT_EQ(testkit::read_file(served / "sub/up.bin"), pattern(1536));
  testkit::must("curl -sS -T " + root + "/up.bin tftp://127.0.0.1:" + p + "/curl.bin");
  EXPECT_EQ(testkit::read_file(served / "curl.bin"), pattern(1536));

  auto ev = finished(4);
  ASSERT_EQ(ev.size(), 8u);
  auto start = event_of(ev, "fw.bin", "start");
  EXPECT_EQ(start, (Json{{"id", start["id"]},
                         {"filename", "fw.bin"},
                         {"direction", "read"},
                         {"peer", start["peer"]},
                         {"bytes", 70000},
                         {"status", "start"},
                         {"error", nullptr}}));
  EXPECT_TRUE(start["peer"].get<std::string>().rfind("127.0.0.1:", 0) == 0);
  EXPECT_EQ(event_of(ev, "fw.bin", "done")["bytes"], 70000);
  auto up = event_of(ev, "sub/up.bin", "done");
  EXPECT_EQ(up["direction"], "write");
  EXPECT_EQ(up["bytes"], 1536);
  EXPECT_EQ(event_of(ev, "curl.bin", "done")["bytes"], 1536);
  // One id per transfer: its start and its end carry it, no other transfer does.
  std::set<std::uint64_t> ids;
  for (const char* name : {"fw.bin", "sub/up.bin", "curl.bin"}) {
    auto id = event_of(ev, name, "start")["id"];
    ASSERT_TRUE(id.is_number_unsigned()) << name;
    EXPECT_EQ(event_of(ev, name, "done")["id"], id) << name;
    ids.insert(id.get<std::uint64_t>());
  }
  EXPECT_EQ(ids.size(), 3u);
}

TEST_F(TftpServer, StatusTellsWhatTheRunningServerServes) {
  EXPECT_EQ(h.call("tftp_status").value, (Json{{"running", false}}));
  int port = start(true);
  EXPECT_EQ(
      h.call("tftp_status").value,
      (Json{{"running", true}, {"dir", fs::canonical(served).string()}, {"port", port}, {"writable", true}}));
  // A replacement's own settings, never a mix with the one it replaced.
  int second = start(false);
  EXPECT_EQ(h.call("tftp_status").value, (Json{{"running", true},
                                               {"dir", fs::canonical(served).string()},
                                               {"port", second},
                                               {"writable", false}}));
  EXPECT_TRUE(h.call("tftp_stop").ok);
  EXPECT_EQ(h.call("tftp_status").value, (Json{{"running", false}}));
}

TEST_F(TftpServer, ReadLockStepAndOnlyTimeoutsResend) {
  limits.wait = 600ms;
  write(served / "k.bin", pattern(1024));
  int port = start();
  RawClient c;
  c.send(port, rrq("k.bin"));
  auto b1 = c.recv();
  ASSERT_TRUE(b1);
  int tid = c.last_port;
  EXPECT_NE(tid, port);
  EXPECT_EQ(std::get<TftpData>(*b1).payload, pattern(1024).substr(0, 512));
  c.send(tid, build_tftp_ack(1));
  ASSERT_TRUE(c.recv());
  // A duplicate ACK of block 1 is not answered with another block 2...
  c.send(tid, build_tftp_ack(1));
  EXPECT_FALSE(c.recv(300ms));
  // ...but the time-out resends it.
  auto again = c.recv(1s);
  ASSERT_TRUE(again);
  EXPECT_EQ(std::get<TftpData>(*again).block, 2);
  c.send(tid, build_tftp_ack(2));
  auto b3 = c.recv();
  ASSERT_TRUE(b3);
  EXPECT_EQ(std::get<TftpData>(*b3).block, 3);
  EXPECT_EQ(std::get<TftpData>(*b3).payload, "");
  c.send(tid, build_tftp_ack(3));
  auto ev = finished(1);
  EXPECT_EQ(ev.back()["status"], "done");
  EXPECT_EQ(ev.back()["bytes"], 1024);
}

TEST_F(TftpServer, ModeAndOptionsDoNotChangeTheBytes) {
  write(served / "cfg.txt", "line\nnext\n");
  int port = start();
  RawClient c;
  c.send(port, "\0\1cfg.txt\0NETASCII\0blksize\0001428\0tsize\0000\0"s);
  auto p = c.recv();
  ASSERT_TRUE(p);
  auto* d = std::get_if<TftpData>(&*p);  // no option acknowledgement
  ASSERT_TRUE(d);
  EXPECT_EQ(d->block, 1);
  EXPECT_EQ(d->payload, "line\nnext\n");
  c.send(c.last_port, build_tftp_ack(1));
  EXPECT_EQ(event_of(finished(1), "cfg.txt", "done")["bytes"], 10);
}

TEST_F(TftpServer, SilentClientGetsFiveSends) {
  limits.wait = 150ms;
  write(served / "big.bin", pattern(4096));
  int port = start();
  RawClient c;
  c.send(port, rrq("big.bin"));
  ASSERT_TRUE(c.recv());
  c.send(c.last_port, build_tftp_ack(1));
  ASSERT_TRUE(c.recv());
  c.send(c.last_port, build_tftp_ack(2));
  int block3 = 0;
  while (auto p = c.recv(1s)) block3 += std::get<TftpData>(*p).block == 3;
  EXPECT_EQ(block3, 5);
  auto ev = finished(1);
  EXPECT_EQ(ev.back()["error"], "timed out waiting for ACK");
  EXPECT_EQ(ev.back()["bytes"], 1024);
}

// A download's block, the first too, waits for its ACK past its schedule's
// five waits, silent, until twice the schedule has passed: a client that
// heard the block and whose ACKs were lost sends its ACK again later than
// that (tftp-hpa every 5 s for 25 s), and is heard.
TEST_F(TftpServer, ADownloadHearsAnAckThatComesAfterItsLastSend) {
  limits.wait = 150ms;
  write(served / "big.bin", pattern(2048));
  int port = start();
  RawClient c;
  auto asked = std::chrono::steady_clock::now();
  c.send(port, rrq("big.bin"));
  int block1 = 0;
  while (auto p = c.recv(limits.wait * 2)) block1 += std::get<TftpData>(*p).block == 1;
  EXPECT_EQ(block1, kTftpUnansweredSends);
  std::this_thread::sleep_until(asked + limits.wait * (limits.sends + 1));
  c.send(c.last_port, build_tftp_ack(1));
  int block2 = 0;
  while (auto p = c.recv(limits.wait * 2)) block2 += std::get<TftpData>(*p).block == 2;
  EXPECT_EQ(block2, limits.sends);
  // Past where the schedule used to end, well within twice it.
  std::this_thread::sleep_for(limits.wait);
  c.send(c.last_port, build_tftp_ack(2));
  auto next = c.recv();
  ASSERT_TRUE(next && std::holds_alternative<TftpData>(*next));
  EXPECT_EQ(std::get<TftpData>(*next).block, 3);
}

// Each side sends its last packet again on its time-out, as the read side
// does its DATA: an upload's ACK, its first included, as often as a read's
// block; a repeated request hears the first answer again from the same
// port; a repeat of the last block after the file is saved is acknowledged
// again.
TEST_F(TftpServer, AnUploadSendsItsLastAckAgainAndARepeatedRequestIsAnsweredAgain) {
  limits.wait = 150ms;
  write(served / "r.bin", pattern(700));
  int port = start();
  auto next = [](RawClient& c) {
    auto p = c.recv(1s);
    return p ? *p : TftpPacket{TftpInvalid{}};
  };
  auto is_ack = [](const TftpPacket& p, std::uint16_t block) {
    auto* a = std::get_if<TftpAck>(&p);
    return a && a->block == block;
  };
  {
    RawClient c;
    c.send(port, wrq("silent.bin"));
    ASSERT_TRUE(is_ack(next(c), 0));
    int tid = c.last_port;
    ASSERT_TRUE(is_ack(next(c), 0));  // the time-out
    EXPECT_EQ(c.last_port, tid);
    c.send(port, wrq("silent.bin"));  // the request again
    ASSERT_TRUE(is_ack(next(c), 0));
    EXPECT_EQ(c.last_port, tid);
    c.send(tid, build_tftp_data(1, pattern(512)));
    int acks = 0;
    while (auto p = c.recv(1s)) acks += is_ack(*p, 1);
    EXPECT_EQ(acks, limits.sends + 2);  // two quick repeats, then the schedule
    auto ev = event_of(finished(1), "silent.bin", "error");
    EXPECT_EQ(ev["error"], "timed out waiting for DATA");
    EXPECT_EQ(ev["bytes"], 512);
  }
  {
    RawClient c;
    c.send(port, wrq("done.bin"));
    ASSERT_TRUE(is_ack(next(c), 0));
    int tid = c.last_port;
    c.send(tid, build_tftp_data(1, "short"));
    ASSERT_TRUE(is_ack(next(c), 1));
    EXPECT_EQ(event_of(finished(2), "done.bin", "done")["bytes"], 5);
    c.send(tid, build_tftp_data(1, "short"));  // our ACK was lost
    ASSERT_TRUE(is_ack(next(c), 1));
    EXPECT_EQ(testkit::read_file(served / "done.bin"), "short");
  }
  {
    RawClient c;
    c.send(port, rrq("r.bin"));
    auto first = next(c);
    ASSERT_TRUE(std::holds_alternative<TftpData>(first));
    int tid = c.last_port;
    c.send(port, rrq("r.bin"));
    auto again = next(c);
    ASSERT_TRUE(std::holds_alternative<TftpData>(again));
    EXPECT_EQ(std::get<TftpData>(again).block, 1);
    EXPECT_EQ(c.last_port, tid);
    c.send(tid, build_tftp_ack(1));
    ASSERT_TRUE(std::holds_alternative<TftpData>(next(c)));
    c.send(tid, build_tftp_ack(2));
    EXPECT_EQ(event_of(finished(3), "r.bin", "done")["bytes"], 700);
    std::size_t reads = 0;
    for (const auto& e : h.sink->events("tftp://transfer"))
      reads += e.payload["filename"] == "r.bin" && e.payload["status"] == "start";
    EXPECT_EQ(reads, 1u);
  }
}

TEST_F(TftpServer, RejectionsAndStrayDatagrams) {
  write(fs::path(root) / "secret", "outside");
  fs::create_symlink(fs::path(root) / "secret", served / "escape");
  fs::create_symlink("..", served / "sub/up");
  int port = start(false);
  RawClient c;
  struct {
    std::string datagram;
    std::uint16_t code;
    std::string message;
  } cases[] = {
      {rrq("../etc/hosts"), 2, "access violation: path traversal rejected"},
      {rrq("/"), 2, "access violation: empty filename"},
      {rrq("escape"), 2, "access violation: path traversal rejected"},
      {rrq("sub/up/../secret"), 2, "access violation: path traversal rejected"},
      {rrq("sub"), 1, "file not found"},
      {rrq("nothing"), 1, "file not found"},
      {wrq("new.bin"), 2, "writes disabled"},
      {build_tftp_ack(1), 4, "illegal TFTP operation"},
      {"\0\1name-without-end"s, 4, "illegal TFTP operation"},
      {"\0\1\0octet\0"s, 4, "illegal TFTP operation"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.message);
    c.send(port, k.datagram);
    auto p = c.recv();
    ASSERT_TRUE(p);
    EXPECT_NE(c.last_port, port);
    auto* e = std::get_if<TftpErrorPacket>(&*p);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, k.code);
    EXPECT_EQ(e->message, k.message);
  }
  auto ev = finished(7);
  ASSERT_EQ(ev.size(), 7u);  // stray datagrams give no event
  EXPECT_EQ(event_of(ev, "sub", "error")["error"], "read failed: Is a directory (os error 21)");
  auto denied = event_of(ev, "new.bin", "error");
  EXPECT_EQ(denied, (Json{{"id", denied["id"]},
                          {"filename", "new.bin"},
                          {"direction", "write"},
                          {"peer", denied["peer"]},
                          {"bytes", 0},
                          {"status", "error"},
                          {"error", "writes disabled on this server"}}));
}

// A file that changes between its first block and the client's answer is
// refused with words that say so, never served half old, half new.
// Downloads `name`, running `midway` once block `at` has come: what came,
// and the ERROR's text if one ended it.
struct Fetched {
  std::string content, error;
};
Fetched fetch(RawClient& c, int port, const std::string& name, std::uint16_t at,
              const std::function<void()>& midway) {
  Fetched f;
  c.send(port, rrq(name));
  for (std::uint16_t want = 1;; ++want) {
    auto p = c.recv();
    if (!p) return {f.content, "no answer"};
    if (auto* e = std::get_if<TftpErrorPacket>(&*p)) return {f.content, e->message};
    auto* d = std::get_if<TftpData>(&*p);
    if (!d || d->block != want) return {f.content, "out of order"};
    f.content += d->payload;
    if (want == at) midway();
    c.send(c.last_port, build_tftp_ack(want));
    if (d->payload.size() < 512) return f;
  }
}

// A file that changes in any way its size, times or inode show, before the
// client's first answer or midway, is refused in words, whatever its
// modification time was set back to: what went out is never followed by a
// changed byte.
TEST_F(TftpServer, AFileThatChangesIsRefusedInWordsWhateverItsTimesSay) {
  int port = start();
  const fs::path f = served / "big.bin";
  const std::string old(256 << 10, 'A');
  const std::string other(256 << 10, 'B');
  // Writes `content` into the file in place, keeping its inode.
  auto overwrite = [&](const std::string& content) {
    int fd = ::open(f.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(::pwrite(fd, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
    ::close(fd);
  };
  struct stat made = {};
  auto restore_mtime = [&] {
    timespec times[2] = {{0, UTIME_OMIT}, made.st_mtim};
    EXPECT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  };
  struct {
    const char* change;
    std::function<void()> act;
  } cases[] = {
      {"none", nullptr},
      {"overwritten in place, same size", [&] { overwrite(other); }},
      {"same size, its modification time set back (touch -d)",
       [&] {
         overwrite(other);
         restore_mtime();
       }},
      {"same size, copied over with the old times (cp -p)",
       [&] {
         write(fs::path(root) / "b.bin", other);
         timespec times[2] = {made.st_atim, made.st_mtim};
         ::utimensat(AT_FDCWD, (root + "/b.bin").c_str(), times, 0);
         testkit::must("cp -p " + root + "/b.bin " + f.string());
       }},
      {"truncated", [&] { fs::resize_file(f, 100000); }},
      {"modification time set",
       [&] {
         timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
         ::utimensat(AT_FDCWD, f.c_str(), times, 0);
       }},
      {"rights changed", [&] { ::chmod(f.c_str(), 0600); }},
      {"replaced by rename",
       [&] {
         write(served / "big.new", old);
         fs::rename(served / "big.new", f);
       }},
      {"removed", [&] { fs::remove(f); }},
  };
  // Before the first answer (block 1), and midway (block 140, as the next
  // chunk is read).
  for (std::uint16_t at : {1, 140}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(fmt::format("{} at block {}", k.change, at));
      write(f, old);
      ::chmod(f.c_str(), 0644);
      ::stat(f.c_str(), &made);
      h.sink->clear();
      RawClient c;
      auto got = fetch(c, port, "big.bin", at, [&] {
        if (!k.act) return;
        std::this_thread::sleep_for(20ms);  // a clock tick after the file was made
        k.act();
      });
      // Its closing event, before the next row begins.
      const char* status = k.act ? "error" : "done";
      EXPECT_TRUE(h.sink->wait_until(
          [&](const std::vector<testkit::RecordedEvent>& evs) {
            for (const auto& e : evs)
              if (e.name == "tftp://transfer" && e.payload["status"] == status) return true;
            return false;
          },
          10s));
      if (!k.act) {
        EXPECT_EQ(got.error, "");
        EXPECT_TRUE(got.content == old) << got.content.size() << " bytes";
        continue;
      }
      EXPECT_EQ(got.error, "file changed while it was being sent");
      EXPECT_LT(got.content.size(), old.size());
      EXPECT_EQ(got.content, old.substr(0, got.content.size()));
      std::vector<Json> evs;
      for (const auto& e : h.sink->events("tftp://transfer")) evs.push_back(e.payload);
      auto ev = event_of(evs, "big.bin", "error");
      EXPECT_EQ(ev["error"], "file changed while it was being sent");
      EXPECT_EQ(ev["bytes"], got.content.size());
    }
  }
}

TEST_F(TftpServer, UploadEdges) {
  int port = start();
  RawClient c;
  // 700 bytes, with block 1 repeated after its ACK.
  c.send(port, wrq("a.bin"));
  auto ack0 = c.recv();
  ASSERT_TRUE(ack0);
  int tid = c.last_port;
  EXPECT_EQ(std::get<TftpAck>(*ack0).block, 0);
  std::string body = pattern(700);
  c.send(tid, build_tftp_data(1, body.substr(0, 512)));
  EXPECT_EQ(std::get<TftpAck>(*c.recv()).block, 1);
  c.send(tid, build_tftp_data(1, body.substr(0, 512)));
  EXPECT_EQ(std::get<TftpAck>(*c.recv()).block, 1);
  c.send(tid, build_tftp_data(2, body.substr(512)));
  EXPECT_EQ(std::get<TftpAck>(*c.recv()).block, 2);
  EXPECT_EQ(testkit::read_file(served / "a.bin"), body);  // on disk before the last ACK

  // The client gives up.
  c.send(port, wrq("b.bin"));
  ASSERT_TRUE(c.recv());
  c.send(c.last_port, build_tftp_error(0, "disk on fire"));
  // Heard before the same port asks anew, which would end the transfer.
  ASSERT_TRUE(h.sink->wait_until(
      [](auto& evs) {
        return std::ranges::any_of(evs, [](auto& e) { return e.payload["filename"] == "b.bin"; });
      },
      10s));

  // Through a link that leads outside.
  fs::create_symlink(root, served / "out");
  c.send(port, wrq("out/x.bin"));
  auto p = c.recv();
  ASSERT_TRUE(p && std::holds_alternative<TftpErrorPacket>(*p));
  EXPECT_EQ(std::get<TftpErrorPacket>(*p).code, 2);

  auto ev = finished(3);
  ASSERT_EQ(ev.size(), 5u);
  EXPECT_EQ(event_of(ev, "a.bin", "done")["bytes"], 700);
  EXPECT_EQ(event_of(ev, "b.bin", "error")["error"], "client aborted: disk on fire");
  EXPECT_EQ(event_of(ev, "out/x.bin", "error")["error"], "access violation: path traversal rejected");
  EXPECT_FALSE(fs::exists(fs::path(root) / "x.bin"));
}

TEST_F(TftpServer, DataBlockLongerThan512IsRefused) {
  write(served / "cfg.bin", "keep");
  int port = start();
  struct {
    std::vector<std::string> good;  // blocks sent and acknowledged first
    std::size_t too_long;
  } cases[] = {{{}, 1020}, {{pattern(512)}, 513}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.too_long);
    h.sink->clear();
    RawClient c;
    c.send(port, wrq("cfg.bin"));
    ASSERT_TRUE(c.recv());
    int tid = c.last_port;
    std::uint16_t block = 1;
    for (const auto& g : k.good) {
      c.send(tid, build_tftp_data(block++, g));
      ASSERT_TRUE(c.recv());
    }
    c.send(tid, build_tftp_data(block, pattern(k.too_long)));
    auto p = c.recv();
    ASSERT_TRUE(p && std::holds_alternative<TftpErrorPacket>(*p));
    EXPECT_EQ(c.last_port, tid);
    EXPECT_EQ(std::get<TftpErrorPacket>(*p).code, 4);
    EXPECT_EQ(std::get<TftpErrorPacket>(*p).message, "illegal TFTP operation");
    auto ev = event_of(finished(1), "cfg.bin", "error");
    EXPECT_EQ(ev["error"],
              fmt::format("illegal TFTP operation: DATA block of {} bytes, longer than 512", k.too_long));
    // The transfer is over: a proper block now gets no answer.
    c.send(tid, build_tftp_data(block, "x"));
    EXPECT_FALSE(c.recv(300ms));
    EXPECT_EQ(testkit::read_file(served / "cfg.bin"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(served), fs::directory_iterator()), 2);  // cfg.bin, sub
  }
}

TEST_F(TftpServer, UploadSizeIsBounded) {
  limits.max_upload = 1024;
  int port = start();
  RawClient c;
  c.send(port, wrq("huge.bin"));
  ASSERT_TRUE(c.recv());
  int tid = c.last_port;
  for (std::uint16_t b = 1; b <= 2; ++b) {
    c.send(tid, build_tftp_data(b, pattern(512)));
    ASSERT_TRUE(c.recv());
  }
  c.send(tid, build_tftp_data(3, pattern(512)));
  auto p = c.recv();
  ASSERT_TRUE(p && std::holds_alternative<TftpErrorPacket>(*p));
  EXPECT_EQ(std::get<TftpErrorPacket>(*p).code, 3);
  auto ev = finished(1);
  EXPECT_EQ(ev.back()["status"], "error");
  EXPECT_EQ(ev.back()["bytes"], 1024);
  EXPECT_FALSE(fs::exists(served / "huge.bin"));
}

TEST_F(TftpServer, StartStopAndReplace) {
  write(served / "f", "x");
  auto a =
      h.call_json("tftp_start", Json{{"dir", (served / "f").string()}, {"port", 0}, {"writable", false}});
  EXPECT_EQ(a.error, "'" + (served / "f").string() + "' is not a directory");
  a = h.call_json("tftp_start", Json{{"dir", root + "/none"}, {"port", 0}, {"writable", false}});
  EXPECT_EQ(a.error, "Cannot access directory '" + root + "/none': No such file or directory (os error 2)");
  for (const char* relative : {"tftproot", "./", ""}) {
    a = h.call_json("tftp_start", Json{{"dir", relative}, {"port", 0}, {"writable", false}});
    EXPECT_EQ(a.error, fmt::format("The folder to serve must be an absolute path: '{}'", relative));
  }
  EXPECT_TRUE(h.call("tftp_stop").ok);

  // A port another program holds is in use; the server's own port says it runs there.
  RawClient holder;
  sockaddr_in held{};
  socklen_t held_len = sizeof held;
  ::getsockname(holder.fd(), reinterpret_cast<sockaddr*>(&held), &held_len);
  a = h.call_json("tftp_start",
                  Json{{"dir", served.string()}, {"port", ntohs(held.sin_port)}, {"writable", false}});
  EXPECT_EQ(a.error, fmt::format("Failed to bind UDP :{}: Address already in use (os error 98)",
                                 ntohs(held.sin_port)));
  int first = start();
  for (bool writable : {false, true}) {
    a = h.call_json("tftp_start", Json{{"dir", served.string()}, {"port", first}, {"writable", writable}});
    EXPECT_EQ(a.error, fmt::format("The TFTP server is already running on port {}", first));
  }
  RawClient c;
  c.send(first, rrq("f"));
  ASSERT_TRUE(c.recv());  // the first server still serves

  int second = start();
  EXPECT_NE(second, first);
  RawClient d;
  d.send(first, rrq("f"));
  EXPECT_FALSE(d.recv(300ms));
  d.send(second, rrq("f"));
  EXPECT_TRUE(d.recv());
  EXPECT_TRUE(h.call("tftp_stop").ok);
  // Its transfer ends, and the client is told why.
  auto bye = d.recv();
  ASSERT_TRUE(bye && std::holds_alternative<TftpErrorPacket>(*bye));
  EXPECT_EQ(std::get<TftpErrorPacket>(*bye).message, "server stopped");
  d.send(second, rrq("f"));
  EXPECT_FALSE(d.recv(300ms));
}

// A stop answers once the port is free: starting again on it never finds it in use.
TEST_F(TftpServer, StopThenStartOnOnePort) {
  write(served / "f", "x");
  int port = start();
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(h.call("tftp_stop").ok);
    ASSERT_EQ(start(true, port), port);
  }
  RawClient c;
  c.send(port, rrq("f"));
  auto p = c.recv();
  ASSERT_TRUE(p && std::holds_alternative<TftpData>(*p));
}

TEST_F(TftpServer, StopEndsRunningTransfers) {
  write(served / "big.bin", pattern(4096));
  write(served / "up.bin", "old");
  int port = start();
  RawClient reader, writer;
  reader.send(port, rrq("big.bin"));
  ASSERT_TRUE(reader.recv());  // block 1, never acknowledged
  writer.send(port, wrq("up.bin"));
  ASSERT_TRUE(writer.recv());
  writer.send(writer.last_port, build_tftp_data(1, pattern(512)));
  ASSERT_TRUE(writer.recv());  // ACK 1; the rest never comes
  ASSERT_TRUE(h.call("tftp_stop").ok);
  auto ev = finished(2);
  EXPECT_EQ(event_of(ev, "big.bin", "error")["error"], "server stopped");
  auto up = event_of(ev, "up.bin", "error");
  EXPECT_EQ(up["error"], "server stopped");
  EXPECT_EQ(up["bytes"], 512);
  EXPECT_EQ(testkit::read_file(served / "up.bin"), "old");
  int others = 0;
  for (auto& e : fs::directory_iterator(served)) others += e.path().filename().string()[0] == '.';
  EXPECT_EQ(others, 0);
}

// The ERROR a client got, skipping the DATA resent before it.
std::optional<TftpErrorPacket> error_for(RawClient& c) {
  while (auto p = c.recv())
    if (auto* e = std::get_if<TftpErrorPacket>(&*p)) return *e;
  return std::nullopt;
}

// A full line turns over oldest first, silently: the request given up has
// had its one packet, and its client, silent, hears nothing more (what its
// late answer brings is ALateFirstAnswerBringsBackWhatAFloodPushedOut's).
// An answered place that stalls (silent a whole wait) is given to a client
// that answers having waited as long, and its own client is told "busy".
TEST_F(TftpServer, AFullServerTurnsItsLineOverAndGivesStalledPlacesAway) {
  limits.max_transfers = 2;
  limits.max_opening = 1;
  limits.wait = 300ms;
  write(served / "f.bin", pattern(2048));
  int port = start();
  RawClient a("127.0.0.11"), b("127.0.0.12"), c("127.0.0.13"), d("127.0.0.14");
  a.send(port, rrq("f.bin"));
  ASSERT_TRUE(a.recv());
  b.send(port, rrq("f.bin"));
  auto first = b.recv();
  ASSERT_TRUE(first && std::holds_alternative<TftpData>(*first));
  auto gone = event_of(finished(1), "f.bin", "error");
  EXPECT_EQ(gone["error"], "dropped: no answer from the client while the server was busy");
  EXPECT_TRUE(gone["peer"].get<std::string>().starts_with("127.0.0.11:"));
  // b and c take the answered places.
  b.send(b.last_port, build_tftp_ack(1));
  ASSERT_TRUE(b.recv());
  c.send(port, rrq("f.bin"));
  ASSERT_TRUE(c.recv());
  c.send(c.last_port, build_tftp_ack(1));
  ASSERT_TRUE(c.recv());
  // b and c fall silent; once b's block 2 comes again, b has stalled.
  auto again = b.recv();
  ASSERT_TRUE(again && std::holds_alternative<TftpData>(*again));
  EXPECT_EQ(std::get<TftpData>(*again).block, 2);
  d.send(port, rrq("f.bin"));
  ASSERT_TRUE(d.recv());
  // It answers DATA 1 as it comes again, a wait later.
  auto repeated = d.recv();
  ASSERT_TRUE(repeated && std::holds_alternative<TftpData>(*repeated));
  EXPECT_EQ(std::get<TftpData>(*repeated).block, 1);
  d.send(d.last_port, build_tftp_ack(1));
  auto next = d.recv();
  ASSERT_TRUE(next && std::holds_alternative<TftpData>(*next));
  EXPECT_EQ(std::get<TftpData>(*next).block, 2);
  auto busy = error_for(b);
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->message, "server busy, try again later");
  // Past the whole retransmit schedule, a has heard nothing since its block.
  EXPECT_FALSE(a.recv(limits.wait * limits.sends + 500ms));
}

TEST_F(TftpServer, OneAddressHoldsOnlyAFewTransfers) {
  limits.max_per_address = 2;
  write(served / "f.bin", pattern(2048));
  int port = start();
  RawClient same[3] = {RawClient("127.0.0.20"), RawClient("127.0.0.20"), RawClient("127.0.0.20")};
  // Two that answer hold the address's places; the third is refused.
  for (auto& c : {std::ref(same[0]), std::ref(same[1])}) {
    c.get().send(port, rrq("f.bin"));
    auto p = c.get().recv();
    ASSERT_TRUE(p && std::holds_alternative<TftpData>(*p));
    c.get().send(c.get().last_port, build_tftp_ack(1));
    ASSERT_TRUE(c.get().recv());  // block 2: the answer was heard
  }
  same[2].send(port, rrq("f.bin"));
  auto refused = error_for(same[2]);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message, "too many transfers from this address, try again later");
  RawClient other("127.0.0.21");
  other.send(port, rrq("f.bin"));
  auto p = other.recv();
  ASSERT_TRUE(p);
  EXPECT_TRUE(std::holds_alternative<TftpData>(*p));
}

// Ten transfers from one address at once on an idle server: the ones past
// the address's share are told so, never "server busy".
TEST_F(TftpServer, TransfersPastAnAddresssShareAreToldWhy) {
  write(served / "f.bin", pattern(3000));
  int port = start();
  std::vector<RawClient> same;
  for (int i = 0; i < 10; ++i) same.emplace_back("127.0.0.70");
  for (auto& c : same) c.send(port, rrq("f.bin"));
  std::size_t told = 0, holding = 0;
  for (auto& c : same) {
    bool cut = false;
    while (auto p = c.recv(500ms)) {
      if (auto* e = std::get_if<TftpErrorPacket>(&*p)) {
        EXPECT_EQ(e->message, "too many transfers from this address, try again later");
        cut = true;
        break;
      }
    }
    told += cut;
    holding += !cut;
  }
  EXPECT_EQ(told, 10 - limits.max_per_address);
  EXPECT_EQ(holding, limits.max_per_address);
  for (const auto& e : h.sink->events("tftp://transfer"))
    EXPECT_NE(e.payload["error"], "dropped: no answer from the client while the server was busy");
}

// Requests forged with a client's own address, from ports that never
// answer, fill that address's places: the client's real get and put still
// pass, each taking the place of a forged one.
TEST_F(TftpServer, ForgedRequestsWithTheClientsAddressDoNotKeepItOut) {
  write(served / "f.bin", pattern(3000));
  write(root + "/up.bin", pattern(2000));
  int port = start();
  std::string p = std::to_string(port);
  for (std::string op : {"get f.bin got.bin", "put up.bin up.bin"}) {
    SCOPED_TRACE(op);
    std::vector<RawClient> forged;
    for (std::size_t i = 0; i < limits.max_per_address; ++i) {
      forged.emplace_back("127.0.0.1");
      forged.back().send(port, rrq("f.bin"));
      auto first = forged.back().recv();
      ASSERT_TRUE(first && std::holds_alternative<TftpData>(*first));
    }
    std::string said = root + "/said";
    (void)std::system(
        ("cd " + root + " && tftp 127.0.0.1 " + p + " -m binary -c " + op + " > " + said + " 2>&1").c_str());
    EXPECT_EQ(testkit::read_file(said), "");
  }
  EXPECT_EQ(testkit::read_file(root + "/got.bin"), pattern(3000));
  EXPECT_EQ(testkit::read_file(served / "up.bin"), pattern(2000));
}

// Sources that acknowledge the first block and then fall silent hold every
// place, 16 addresses of 4 each, and ask again and again as a flood does:
// real clients still take places from them while the flood goes on.
TEST_F(TftpServer, ClientsAreServedWhileAnsweredOnceTransfersHoldEveryPlace) {
  write(served / "f.bin", pattern(3000));
  write(served / "big.bin", pattern(100000));
  write(root + "/up.bin", pattern(2000));
  limits.max_transfers = 16 * limits.max_per_address;
  int port = start();
  struct Holder {
    RawClient c;
    enum { Idle, Asked, Holding } state = Idle;
    std::chrono::steady_clock::time_point since{};
  };
  std::vector<Holder> holders;
  std::vector<RawClient> askers;  // one more of each address, asking on
  for (int a = 1; a <= 16; ++a) {
    for (std::size_t i = 0; i < limits.max_per_address; ++i)
      holders.push_back({RawClient(fmt::format("127.3.0.{}", a).c_str())});
    askers.emplace_back(fmt::format("127.3.0.{}", a).c_str());
  }
  std::atomic<bool> done{false};
  Gauge holding;
  std::thread flooder([&] {
    using Clock = std::chrono::steady_clock;
    const auto held_for = limits.wait * limits.sends + 1s;
    bool every_place_held = false;
    for (auto start = Clock::now(); !done && Clock::now() - start < 60s;) {
      auto now = Clock::now();
      int held = 0;
      for (auto& h : holders) {
        // A request unanswered, or a transfer the server has given up, is asked again.
        if ((h.state == Holder::Asked && now - h.since > 1s) ||
            (h.state == Holder::Holding && now - h.since > held_for))
          h.state = Holder::Idle;
        if (h.state == Holder::Idle) {
          h.c.send(port, rrq("big.bin"));
          h.state = Holder::Asked;
          h.since = now;
        }
        while (auto pkt = h.c.recv(0ms)) {
          if (std::holds_alternative<TftpErrorPacket>(*pkt)) {
            h.state = Holder::Idle;
          } else if (auto* d = std::get_if<TftpData>(&*pkt); d && d->block == 1 && h.state == Holder::Asked) {
            h.c.send(h.c.last_port, build_tftp_ack(1));  // once, then silence
            h.state = Holder::Holding;
            h.since = now;
          }
        }
        held += h.state == Holder::Holding;
      }
      // The same addresses ask on once every place is held: places first, then the noise.
      if (held == 64) every_place_held = true;
      for (auto& a : askers) {
        if (!every_place_held) break;
        a.send(port, rrq("big.bin"));
        while (a.recv(0ms)) {
        }
      }
      holding.set(held);
      std::this_thread::sleep_for(20ms);
    }
  });
  EXPECT_TRUE(holding.wait([](int held) { return held == 64; }));
  RawClient probe("127.0.0.40");
  ASSERT_TRUE(served_eventually(probe, port, "f.bin"));
  std::string p = std::to_string(port);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    fs::remove(root + "/got.bin");
    fs::remove(served / "up.bin");
    std::string said = root + "/said";
    (void)std::system(("cd " + root + " && tftp 127.0.0.1 " + p + " -m binary -c get f.bin got.bin > " +
                       said + " 2>&1; tftp 127.0.0.1 " + p + " -m binary -c put up.bin up.bin >> " + said +
                       " 2>&1")
                          .c_str());
    EXPECT_EQ(testkit::read_file(said), "");
    EXPECT_EQ(testkit::read_file(root + "/got.bin"), pattern(3000));
    EXPECT_EQ(testkit::read_file(served / "up.bin"), pattern(2000));
  }
  done = true;
  flooder.join();
}

TEST_F(TftpServer, UnwritableTargetsAreRefusedBeforeTheFirstAck) {
  write(served / "target.bin", "keep");
  write(served / "plain.txt", "a file");
  fs::create_symlink("target.bin", served / "link.bin");
  ASSERT_EQ(::mkfifo((served / "pipe").c_str(), 0600), 0);
  bool device = ::mknod((served / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  std::string long_name(300, 'n');
  int port = start();
  struct Case {
    std::string name;
    std::uint16_t code;
    std::string message, event;
  } cases[] = {
      {"link.bin", 2, "access violation: not a regular file", "save failed: not a regular file"},
      {"pipe", 2, "access violation: not a regular file", "save failed: not a regular file"},
      {"sub", 2, "access violation: is a directory", "save failed: Is a directory"},
      {"newdir/file.bin", 1, "file not found: no such folder", "save failed: No such file or directory"},
      {"plain.txt/file.bin", 1, "file not found: no such folder", "save failed: Not a directory"},
      {long_name, 2, "access violation: file name too long", "save failed: File name too long"},
      {"null", 2, "access violation: not a regular file", "save failed: not a regular file"},
  };
  std::size_t n = 0;
  RawClient c;
  for (const auto& k : cases) {
    if (k.name == "null" && !device) continue;
    SCOPED_TRACE(k.name);
    ++n;
    c.send(port, wrq(k.name));
    auto p = c.recv();
    ASSERT_TRUE(p);
    auto* e = std::get_if<TftpErrorPacket>(&*p);  // an ERROR, never ACK 0
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, k.code);
    EXPECT_EQ(e->message, k.message);
    EXPECT_FALSE(c.recv(200ms));
  }
  // The real client hears the reason.
  write(root + "/up.bin", "new");
  std::string said = root + "/said";
  int rc = std::system(("cd " + root + " && tftp 127.0.0.1 " + std::to_string(port) +
                        " -m binary -c put up.bin pipe > " + said + " 2>&1")
                           .c_str());
  (void)rc;  // the client's own exit status says nothing more
  EXPECT_NE(testkit::read_file(said).find("Error code 2: access violation: not a regular file"),
            std::string::npos)
      << testkit::read_file(said);

  auto ev = finished(n + 1);
  for (const auto& k : cases) {
    if (k.name == "null" && !device) continue;
    SCOPED_TRACE(k.name);
    EXPECT_TRUE(event_of(ev, k.name, "start").is_null());
    auto failed = event_of(ev, k.name, "error");
    EXPECT_EQ(failed["error"], k.event);
    EXPECT_EQ(failed["bytes"], 0);
  }
  EXPECT_TRUE(fs::is_symlink(served / "link.bin"));
  EXPECT_EQ(testkit::read_file(served / "target.bin"), "keep");
  EXPECT_TRUE(fs::is_fifo(served / "pipe"));
  EXPECT_TRUE(fs::is_directory(served / "sub"));
  EXPECT_FALSE(fs::exists(served / "newdir"));
  if (device) {
    EXPECT_TRUE(fs::is_character_file(served / "null"));
  }
}

// A small tmpfs mounted in a mount namespace of the test's own, made before
// the application starts a thread, so every thread sees it.
struct FullDisk {
  static bool single_threaded() {
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
      if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8)) == 1;
    return false;
  }
  FullDisk() {
    // A namespace entered later would hold this thread alone.
    if (::geteuid() != 0 || !single_threaded()) return;
    dir = testkit::make_temp_dir("vx-tftp-full");
    mounted = ::unshare(CLONE_NEWNS) == 0 &&
              ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~FullDisk() {
    // Detached: a descriptor the server's threads still close must not keep
    // the mount, and with it the folder, in place.
    if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  std::string dir;
  bool mounted = false;
};

class TftpFullDisk : public FullDisk, public TftpServer {
 protected:
  void SetUp() override {
    TftpServer::SetUp();
    if (!mounted) GTEST_SKIP() << "needs root, and a process of its own, to mount a small tmpfs";
    served = dir;
  }
};

TEST_F(TftpFullDisk, AFullDiskIsErrorThreeAndTheOldFileStays) {
  write(served / "fw.bin", "old firmware");
  int port = start();
  write(root + "/big.bin", pattern(200 * 1024));
  std::string said = root + "/said";
  int rc = std::system(("cd " + root + " && tftp 127.0.0.1 " + std::to_string(port) +
                        " -m binary -c put big.bin fw.bin > " + said + " 2>&1")
                           .c_str());
  (void)rc;
  EXPECT_NE(testkit::read_file(said).find("Error code 3: disk full"), std::string::npos)
      << testkit::read_file(said);
  auto ev = finished(1);
  auto failed = event_of(ev, "fw.bin", "error");
  EXPECT_EQ(failed["error"], "save failed: No space left on device");
  EXPECT_GT(failed["bytes"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(testkit::read_file(served / "fw.bin"), "old firmware");
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(served)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"fw.bin"});
}

TEST_F(TftpServer, ServingAndUploadingLeaveTheUsersFilesAlone) {
  const char* lookalikes[] = {"config.tmp", "config.tmp-abc123", ".config.4000000.0123456789abcdef.tmp"};
  for (const char* n : lookalikes) write(served / n, "user's");
  int port = start();
  write(root + "/config", "uploaded");
  testkit::must("cd " + root + " && tftp 127.0.0.1 " + std::to_string(port) + " -m binary -c put config");
  EXPECT_EQ(testkit::read_file(served / "config"), "uploaded");
  for (const char* n : lookalikes) EXPECT_EQ(testkit::read_file(served / n), "user's") << n;
}

TEST_F(TftpServer, ListenerThatFailsSaysSoAndClearsTheState) {
  int port = start();
  // Put something that is not a socket in the listener's place.
  int listener = -1;
  for (auto& e : fs::directory_iterator("/proc/self/fd")) {
    int fd = std::stoi(e.path().filename().string());
    sockaddr_in a{};
    socklen_t len = sizeof a;
    int type = 0;
    socklen_t tlen = sizeof type;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 && a.sin_family == AF_INET &&
        ntohs(a.sin_port) == port && ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tlen) == 0 &&
        type == SOCK_DGRAM)
      listener = fd;
  }
  ASSERT_GE(listener, 0);
  // The socket itself stays open elsewhere, so its port still takes the
  // datagram that wakes the listener.
  int kept = ::dup(listener);
  int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::dup3(null, listener, O_CLOEXEC), listener);
  ::close(null);
  RawClient c;
  c.send(port, rrq("x"));  // wakes the listener, which then finds no socket
  ASSERT_TRUE(h.sink->wait_for_count("tftp://stopped", 1, 10s));
  EXPECT_EQ(h.sink->events("tftp://stopped")[0].payload,
            "TFTP server stopped: Socket operation on non-socket (os error 88)");
  ::close(kept);
  auto state = h.app->states().find<TftpState>();
  ASSERT_TRUE(state);
  std::lock_guard lk(state->mutex);
  EXPECT_FALSE(state->stop.has_value());
}

#ifdef VX_TFTP_FAULTS
// A completion that throws ends its own transfer, with an error event and
// an ERROR to the client, and frees its socket and place; the listener goes
// on, or stops and says why, never running while deaf.
TEST_F(TftpServer, ACompletionThatThrowsEndsOnlyItsOwnTransfer) {
  write(served / "f.bin", pattern(3000));
  limits.wait = 300ms;
  std::atomic<bool> armed{false};
  auto sockets = [] {
    int n = 0;
    for (auto& e : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      n += fs::read_symlink(e.path(), ec).string().starts_with("socket:");
    }
    return n;
  };
  const char* injected = "internal error: injected";
  for (std::string where : {"request", "job", "datagram", "timer", "listener"}) {
    SCOPED_TRACE(where);
    limits.fault = [&armed, where](std::string_view at) {
      if (at == where && armed.exchange(false)) throw std::runtime_error("injected");
    };
    h.sink->clear();
    int port = start();
    RawClient c("127.0.0.70");
    int base = sockets();
    armed = true;
    c.send(port, rrq("f.bin"));
    auto first = c.recv();
    ASSERT_TRUE(first);
    if (where == "datagram") {
      ASSERT_TRUE(std::holds_alternative<TftpData>(*first));
      c.send(c.last_port, build_tftp_ack(1));
    }
    if (where == "listener") {
      // The request that woke it is cut with the server.
      auto* e = std::get_if<TftpErrorPacket>(&*first);
      ASSERT_TRUE(e);
      EXPECT_EQ(e->message, "server stopped");
      ASSERT_TRUE(h.sink->wait_for_count("tftp://stopped", 1, 10s));
      EXPECT_EQ(h.sink->events("tftp://stopped")[0].payload, "TFTP server stopped: injected");
      EXPECT_EQ(h.call("tftp_status").value["running"], false);
      EXPECT_EQ(event_of(finished(1), "f.bin", "error")["error"], "server stopped");
      continue;
    }
    if (where != "request") {
      auto told = std::holds_alternative<TftpErrorPacket>(*first) ? first : c.recv();
      while (told && std::holds_alternative<TftpData>(*told)) told = c.recv();  // resent blocks first
      ASSERT_TRUE(told);
      EXPECT_EQ(std::get<TftpErrorPacket>(*told).message, injected);
      EXPECT_EQ(event_of(finished(1), "f.bin", "error")["error"], injected);
    } else {
      EXPECT_EQ(std::get<TftpErrorPacket>(*first).message, injected);
    }
    // Its socket is gone, and its place serves the next client in full.
    for (int i = 0; i < 100 && sockets() > base; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(sockets(), base);
    RawClient next("127.0.0.70");
    EXPECT_EQ(slow_download(next, port, "f.bin", 0ms), pattern(3000));
    h.call("tftp_stop");
  }
}
#endif

// Refused writes, and reads of a file that is not there: each is answered,
// and counted once in the events, which come a few a second.
TEST_F(TftpServer, RefusedRequestsAreCountedNotReportedOneByOne) {
  int port = start(false);
  struct {
    std::string (*request)(const std::string&);
    const char *reply, *single, *summary;
    std::size_t one_by_one;  // reported on their own before the summaries begin
  } cases[] = {
      {wrq, "writes disabled", "writes disabled on this server",
       "writes disabled on this server (%d more write requests refused)", 1},
      {rrq, "file not found", "read failed: No such file or directory (os error 2)",
       "read failed: No such file or directory (os error 2) (%d more read requests dropped or refused)", 8},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reply);
    h.sink->clear();
    // Reads from many addresses, so that none is dropped for a place, nor
    // refused as a flood's source for asking twenty times in a second.
    std::vector<RawClient> from;
    for (int i = 0; i < (k.one_by_one == 1 ? 1 : 100); ++i) {
      from.emplace_back(fmt::format("127.0.{}.{}", k.one_by_one == 1 ? 0 : 8, 30 + i).c_str());
      int big = 8 << 20;
      ::setsockopt(from.back().fd(), SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
    }
    int answered = 0;
    auto began = std::chrono::steady_clock::now();
    for (int batch = 0; batch < 20; ++batch) {
      for (int i = 0; i < 50; ++i)
        from[static_cast<std::size_t>(batch * 50 + i) % from.size()].send(
            port, k.request("fw-" + std::to_string(batch * 50 + i)));
      for (int i = 0; i < 50; ++i) {
        auto p = from[static_cast<std::size_t>(batch * 50 + i) % from.size()].recv(500ms);
        if (!p) break;
        answered += std::get<TftpErrorPacket>(*p).message == k.reply;
      }
    }
    EXPECT_GT(answered, 900);
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
    // Every refused request is counted once: the first in an event of its
    // own, the others in summaries.
    auto counted = [&](const std::vector<testkit::RecordedEvent>& evs) {
      int n = 0;
      for (const auto& e : evs) {
        if (e.name != "tftp://transfer") continue;
        std::string text = e.payload["error"].get<std::string>();
        int more = 0;
        if (text == k.single)
          n += 1;
        else if (std::sscanf(text.c_str(), k.summary, &more) == 1)
          n += more;
      }
      return n;
    };
    EXPECT_TRUE(h.sink->wait_until([&](auto& evs) { return counted(evs) >= answered; }, 5s));
    auto evs = h.sink->events("tftp://transfer");
    EXPECT_EQ(counted(h.sink->events()), answered);
    // The first few, then at most one a second.
    EXPECT_LE(evs.size(), k.one_by_one - 1 + static_cast<std::size_t>(seconds) + 3);
    EXPECT_EQ(evs.back().payload["status"], "error");
  }
}

// A flood of requests that are never answered, from one address, while a
// slow device and tftp-hpa download from others.
TEST_F(TftpServer, DownloadsCompleteUnderAFloodFromOneAddress) {
  write(served / "f.bin", pattern(3000));
  write(served / "big.bin", pattern(100000));
  int port = start(false);
  for (int rate : {1000, 10000}) {
    SCOPED_TRACE(rate);
    std::vector<RawClient> forged;
    forged.emplace_back("127.0.0.2");
    std::atomic<bool> done{false};
    std::thread flooder([&] {
      for (int round = 0; round < 50 && !done; ++round) flood(forged, port, rrq("big.bin"), rate / 10, rate);
    });
    std::this_thread::sleep_for(50ms);
    RawClient slow("127.0.0.3");
    auto got = slow_download(slow, port, "f.bin", 300ms);
    std::string out = root + "/got.bin";
    fs::remove(out);
    int hpa = std::system(("cd " + root + " && tftp 127.0.0.1 " + std::to_string(port) +
                           " -m binary -c get f.bin got.bin >/dev/null 2>&1")
                              .c_str());
    done = true;
    flooder.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, pattern(3000));
    EXPECT_EQ(hpa, 0);
    EXPECT_EQ(testkit::read_file(out), pattern(3000));
  }
}

// Reads and writes from many forged sources, faster than places free by
// time-out, while tftp-hpa downloads and uploads.
TEST_F(TftpServer, ClientsAreServedDuringAFloodOfRequestsFromManySources) {
  write(served / "f.bin", pattern(3000));
  write(root + "/up.bin", pattern(2000));
  int port = start(true);
  std::vector<RawClient> forged;
  for (int i = 1; i <= 200; ++i) forged.emplace_back(fmt::format("127.2.0.{}", i).c_str());
  std::atomic<bool> done{false};
  std::thread flooder([&] {
    auto start = std::chrono::steady_clock::now();
    for (int sent = 0; !done && std::chrono::steady_clock::now() - start < 30s; ++sent) {
      forged[static_cast<std::size_t>(sent) % forged.size()].send(port,
                                                                  sent % 2 ? rrq("f.bin") : wrq("flood.bin"));
      std::this_thread::sleep_until(start + 5ms * (sent + 1));
    }
  });
  // Long enough to fill every place.
  std::this_thread::sleep_for(700ms);
  // Waiting for a first answer holds a socket, not the file nor a temporary
  // beside it: only a read of a first block under way holds one, briefly.
  std::string dir = fs::canonical(served).string() + "/";
  int held = 0;
  for (auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    auto target = fs::read_symlink(e.path(), ec).string();
    held += !ec && target.starts_with(dir);
  }
  EXPECT_LT(held, 4);
  std::string p = std::to_string(port);
  int get =
      std::system(("cd " + root + " && tftp 127.0.0.1 " + p + " -m binary -c get f.bin got.bin").c_str());
  int put =
      std::system(("cd " + root + " && tftp 127.0.0.1 " + p + " -m binary -c put up.bin up.bin").c_str());
  done = true;
  flooder.join();
  EXPECT_EQ(get, 0);
  EXPECT_EQ(testkit::read_file(root + "/got.bin"), pattern(3000));
  EXPECT_EQ(put, 0);
  EXPECT_EQ(testkit::read_file(served / "up.bin"), pattern(2000));
}

// A newcomer that answers within its first round trip keeps its place while
// requests from silent sources arrive in between, fewer than the line holds.
TEST_F(TftpServer, NewcomerKeepsItsPlaceForItsFirstRoundTrip) {
  write(served / "f.bin", pattern(3000));
  int port = start();
  RawClient c("127.0.0.50");
  c.send(port, rrq("f.bin"));
  auto first = c.recv();
  ASSERT_TRUE(first && std::holds_alternative<TftpData>(*first));
  int tid = c.last_port;
  std::vector<RawClient> forged;
  for (int i = 1; i <= 200; ++i) forged.emplace_back(fmt::format("127.6.0.{}", i).c_str());
  for (int i = 0; i < 300; ++i) forged[static_cast<std::size_t>(i) % forged.size()].send(port, rrq("f.bin"));
  // The listener takes datagrams in order: once this stray one is answered,
  // every forged request has been dealt with.
  RawClient last("127.0.0.51");
  std::optional<TftpPacket> dealt;
  for (int i = 0; i < 5 && !dealt; ++i) {
    last.send(port, build_tftp_ack(1));
    dealt = last.recv(1s);
  }
  ASSERT_TRUE(dealt);
  c.send(tid, build_tftp_ack(1));
  auto next = c.recv();
  ASSERT_TRUE(next);
  EXPECT_EQ(c.last_port, tid);
  auto* d = std::get_if<TftpData>(&*next);
  ASSERT_TRUE(d) << std::get<TftpErrorPacket>(*next).message;
  EXPECT_EQ(d->block, 2);
}

// A DNS server on port 53 of a loopback address of this process's own
// (tests that run side by side each have one) that answers every A question
// with 192.0.2.10; not running when no such address is free.
class LoopbackDns {
 public:
  LoopbackDns() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const unsigned pid = static_cast<unsigned>(::getpid());
    for (unsigned i = 0; i < 64 && !running_; ++i) {
      const unsigned host = (pid + i * 7919) % 65000 + 256;  // 127.53.1.0 onwards
      address_ = fmt::format("127.53.{}.{}", host >> 8 & 255, host & 255);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(53);
      ::inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
      running_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    if (!running_) return;
    thread_ = std::thread([this] {
      char q[512];
      while (!done_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(fd_, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 12) continue;
        // The header and the question, without any additional record.
        std::size_t end = 12;
        while (end < static_cast<std::size_t>(n) && q[end] != 0)
          end += static_cast<unsigned char>(q[end]) + 1;
        end += 5;
        if (end > static_cast<std::size_t>(n)) continue;
        std::string r(q, end);
        r[2] = static_cast<char>(0x84);  // a response, authoritative
        r[3] = 0;
        r[6] = 0;
        r[7] = 1;  // one answer
        r[8] = r[9] = r[10] = r[11] = 0;
        r += "\xc0\x0c\0\1\0\1\0\0\0\x3c\0\4\xc0\0\2\x0a"s;
        ::sendto(fd_, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
      }
    });
  }
  ~LoopbackDns() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  bool running() const { return running_; }
  const std::string& address() const { return address_; }

 private:
  int fd_ = -1;
  bool running_ = false;
  std::string address_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// What a hostile LAN does to the command host (run under `prefix`): 200
// sources, two sockets each, send 2,500 read requests a second; a socket
// acknowledges block 1 of a transfer once and then stays silent, about 28
// times a second in all. Beside it tftp-hpa downloads and uploads, and a
// device that takes 100 ms to answer downloads, round after round; each
// client that is not served hears why at once. The flood's unanswered
// requests cost the front end a few events a second, and with
// `count_threads`, 60 answered transfers at once cost no thread.
struct FloodRun {
  std::vector<std::string> prefix;
  bool other_tools = true;
  bool count_threads = false;
};

void real_clients_pass_beside_a_fast_flood(const FloodRun& run) {
  using Clock = std::chrono::steady_clock;
  std::string root = testkit::make_temp_dir("vx-tftp-fast-flood");
  fs::path served = fs::path(root) / "served";
  fs::create_directories(served);
  write(served / "f.bin", pattern(3000));
  write(root + "/up.bin", pattern(2000));
  testkit::CmdHost host(run.prefix);
  auto status = [&](const char* field) {
    std::ifstream f("/proc/" + std::to_string(host.pid()) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return 0L;
  };
  Answer a = host.call("tftp_start", Json{{"dir", served.string()}, {"port", 0}, {"writable", true}});
  ASSERT_TRUE(a.ok) << a.error;
  int port = a.value.get<int>();
  std::vector<RawClient> forged;
  for (int i = 1; i <= 200; ++i)
    for (int k = 0; k < 2; ++k) forged.emplace_back(fmt::format("127.7.0.{}", i).c_str());
  std::atomic<bool> done{false};
  std::atomic<int> acks{0};
  Gauge sent;
  // Requests each socket sent: its answer goes to the newest one only.
  std::vector<std::atomic<int>> asked(forged.size());
  auto began = Clock::now();
  std::thread flooder([&] {
    auto begin = Clock::now();
    for (int n = 0; !done && Clock::now() - begin < 300s; ++n) {
      auto i = static_cast<std::size_t>(n) % forged.size();
      forged[i].send(port, rrq("f.bin"));
      ++asked[i];
      if (n % 10 == 9) {
        sent.set(n + 1);
        std::this_thread::sleep_until(begin + 400us * (n + 1));
      }
    }
  });
  // The sources answer at once, as a host on the LAN would.
  std::thread answerer([&] {
    std::vector<pollfd> fds;
    for (auto& c : forged) fds.push_back({c.fd(), POLLIN, 0});
    std::vector<int> acked(forged.size(), 0);  // the request each socket answered last
    double budget = 0;
    auto filled = Clock::now();
    while (!done) {
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        auto& c = forged[i];
        while (auto pkt = c.recv(0ms)) {
          auto* d = std::get_if<TftpData>(&*pkt);
          int request = asked[i].load();
          if (!d || d->block != 1 || request == acked[i]) continue;
          auto now = Clock::now();
          budget = std::min(28.0, budget + 28.0 * std::chrono::duration<double>(now - filled).count());
          filled = now;
          if (budget < 1) continue;
          budget -= 1;
          acked[i] = request;
          c.send(c.last_port, build_tftp_ack(1));
          ++acks;
        }
      }
    }
  });
  // Long enough for the answered ones to take every place they can.
  EXPECT_TRUE(sent.wait([&](int) { return acks >= 200; }));
  long threads_base = status("Threads:"), threads_most = threads_base;
  std::string dir = fs::canonical(served).string() + "/";
  // Transfers at once: answered ones hold the file, waiting ones a socket only.
  long most_answered = 0, most_waiting = 0, most_fds = 0;
  bool both = false;
  auto count = [&] {
    long files = 0, sockets = 0, fds = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator("/proc/" + std::to_string(host.pid()) + "/fd", ec)) {
      auto target = fs::read_symlink(e.path(), ec).string();
      ++fds;
      files += !ec && target.starts_with(dir);
      sockets += !ec && target.starts_with("socket:");
    }
    most_fds = std::max(most_fds, fds);
    most_answered = std::max(most_answered, files);
    most_waiting = std::max(most_waiting, sockets - files);
    // A transfer waiting for its first answer holds no descriptor to count.
    both = both || files >= 60;
    threads_most = std::max(threads_most, status("Threads:"));
  };
  // Each flood socket asks anew before long, which ends its transfer: these
  // answer once and then hold their transfers, silent.
  std::vector<RawClient> holders;
  if (run.count_threads) {
    for (int a = 1; a <= 16; ++a)
      for (int k = 0; k < 4; ++k) holders.emplace_back(fmt::format("127.8.0.{}", a).c_str());
    for (auto& c : holders) {
      c.send(port, rrq("f.bin"));
      if (auto first = c.recv(); first && std::holds_alternative<TftpData>(*first))
        c.send(c.last_port, build_tftp_ack(1));
    }
  }
  std::string p = std::to_string(port);
  int passed = 0, unheard = 0;
  const int rounds = 10;
  for (int round = 0; round < rounds; ++round) {
    fs::remove(root + "/got.bin");
    std::string said = root + "/said", up = fmt::format("up-{}.bin", round);
    count();
    int rc =
        std::system(("cd " + root + " && timeout 60 tftp 127.0.0.1 " + p +
                     " -m binary -c get f.bin got.bin > " + said + " 2>&1 && timeout 60 tftp 127.0.0.1 " + p +
                     " -m binary -c put up.bin " + up + " >> " + said + " 2>&1")
                        .c_str());
    count();
    RawClient device("127.0.0.60");
    auto got = slow_download(device, port, "f.bin", 100ms);
    // Served or told "busy", at once: never left to wait in silence.
    RawClient probe("127.0.0.61");
    probe.send(port, rrq("f.bin"));
    unheard += !probe.recv(1s);
    bool ok = rc == 0 && testkit::read_file(said).empty() &&
              testkit::read_file(root + "/got.bin") == pattern(3000) &&
              testkit::read_file(served / up) == pattern(2000) && got == pattern(3000);
    if (!ok)
      std::fprintf(stderr, "round %d failed: %s%s\n", round, testkit::read_file(said).c_str(),
                   got ? "" : "the device's download failed");
    passed += ok;
  }
  std::fprintf(stderr,
               "%d of %d rounds passed; the host held at most %ld descriptors, %ld answered and %ld "
               "waiting transfers, %ld threads (%ld as the flood began); %d acknowledgements\n",
               passed, rounds, most_fds, most_answered, most_waiting, threads_most, threads_base,
               acks.load());
  EXPECT_EQ(passed, rounds);
  EXPECT_EQ(unheard, 0);
  if (run.count_threads) {
    EXPECT_TRUE(both) << "never 60 answered transfers at once";
    // A transfer waits on the server's one loop; only its file work takes
    // a thread of the pool, whose share for TFTP is bounded whatever the
    // number of transfers (a slow disk lets it grow that far).
    EXPECT_LE(threads_most, threads_base + static_cast<long>(Runtime::kMaxFamilyThreads));
  }
  if (!run.other_tools) {
    done = true;
    flooder.join();
    answerer.join();
    EXPECT_TRUE(host.call("tftp_stop").ok);
    fs::remove_all(root);
    return;
  }

  // The other tools, while the flood goes on.
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in la{};
  la.sin_family = AF_INET;
  la.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t llen = sizeof la;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&la), sizeof la), 0);
  ASSERT_EQ(::listen(listener, 64), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&la), &llen);
  int open_port = ntohs(la.sin_port);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Answer scan =
        host.call("port_scan", Json{{"target", "127.0.0.1"}, {"ports", {open_port}}, {"timeoutMs", 1000}});
    ASSERT_TRUE(scan.ok) << scan.error;
    EXPECT_EQ(scan.value[0]["state"], "open");
  }
  ::close(listener);
  LoopbackDns dns;
  if (dns.running()) {
    Answer look =
        host.call("dns_lookup", Json{{"host", "flood.test"}, {"record", "A"}, {"server", dns.address()}});
    ASSERT_TRUE(look.ok) << look.error;
    EXPECT_EQ(look.value["records"][0]["value"], "192.0.2.10");
  } else {
    ADD_FAILURE() << "no loopback address has port 53 free: the look-up was not tried";
  }
  Answer syslog = host.call("syslog_start", Json{{"port", 0}});
  EXPECT_TRUE(syslog.ok) << syslog.error;
  host.call("syslog_stop");
  Answer vault = host.call("vault_init", Json{{"master", "correct horse battery"}});
  ASSERT_TRUE(vault.ok) << vault.error;
  ASSERT_TRUE(host.call("vault_lock").ok);
  vault = host.call("vault_unlock", Json{{"master", "correct horse battery"}});
  EXPECT_TRUE(vault.ok) << vault.error;

  done = true;
  flooder.join();
  answerer.join();
  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
  // The real clients' transfers, the flood's answered ones, and a few a
  // second for the rest of the flood.
  std::size_t events = host.events().events("tftp://transfer").size();
  std::fprintf(stderr, "%zu transfer events in %lld s of flood\n", events, static_cast<long long>(seconds));
  EXPECT_LE(events, static_cast<std::size_t>(6 * rounds + 2 * acks + 20 * (seconds + 1)));
  EXPECT_TRUE(host.call("tftp_stop").ok);
  fs::remove_all(root);
}

TEST(TftpFlood, RealClientsPassBesideAFastFloodFromManySources) { real_clients_pass_beside_a_fast_flood({}); }

// The same under a desktop session's descriptor limit, which nothing raises.
TEST(TftpFlood, RealClientsAndOtherToolsPassUnderADesktopDescriptorLimit) {
  real_clients_pass_beside_a_fast_flood({{"prlimit", "--nofile=1024"}, true, true});
}

// And under a quarter of it.
TEST(TftpFlood, RealClientsPassUnderAQuarterOfThatLimit) {
  real_clients_pass_beside_a_fast_flood({{"prlimit", "--nofile=256"}, false, false});
}

// A flood of requests nobody acknowledges, for a 64 MiB file, against the
// command host: its memory stays bounded and a real client is still served.
TEST(TftpFlood, UnacknowledgedRequestsKeepMemoryBounded) {
  std::string root = testkit::make_temp_dir("vx-tftp-flood");
  fs::path served = fs::path(root) / "served";
  fs::create_directories(served);
  {
    std::ofstream big(served / "big.bin", std::ios::binary);
    big.seekp((64 << 20) - 1);
    big.put('\1');
  }
  write(served / "ok.bin", pattern(3000));
  testkit::CmdHost host;
  Answer a = host.call("tftp_start", Json{{"dir", served.string()}, {"port", 0}, {"writable", false}});
  ASSERT_TRUE(a.ok) << a.error;
  int port = a.value.get<int>();
  auto rss_kib = [&](const char* field) {
    std::ifstream f("/proc/" + std::to_string(host.pid()) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return 0L;
  };
#ifdef __SANITIZE_ADDRESS__
  constexpr long kBoundKib = 600 << 10;  // freed memory waits in the sanitizer's quarantine
#else
  constexpr long kBoundKib = 200 << 10;
#endif
  for (int total : {60, 3000}) {
    SCOPED_TRACE(total);
    RawClient flood("127.0.0.2");
    for (int sent = 0; sent < total; ++sent) {
      flood.send(port, rrq("big.bin"));
      // Batches, so a server that read whole files is stopped before it
      // takes the machine's memory.
      if (sent % 20 == 19) {
        std::this_thread::sleep_for(2ms);
        if (rss_kib("VmRSS:") > kBoundKib) break;
      }
    }
    std::string got = root + "/got.bin";
    fs::remove(got);
    testkit::must("cd " + root + " && tftp 127.0.0.1 " + std::to_string(port) +
                  " -m binary -c get ok.bin got.bin");
    EXPECT_EQ(testkit::read_file(got), pattern(3000));
    EXPECT_LT(rss_kib("VmHWM:"), kBoundKib);
  }
  EXPECT_TRUE(host.call("tftp_stop").ok);
  fs::remove_all(root);
}

// Requests from many forged addresses fill every place: memory and threads
// stay bounded, a newcomer still gets a place, and a client that has
// answered, even if it then stalls, is never dropped for them.
TEST(TftpFlood, ForgedAddressesNeverKeepOutClientsOrDropAnsweringOnes) {
  std::string root = testkit::make_temp_dir("vx-tftp-forged");
  fs::path served = fs::path(root) / "served";
  fs::create_directories(served);
  write(served / "f.bin", pattern(3000));
  testkit::CmdHost host;
  auto status = [&](const char* field) {
    std::ifstream f("/proc/" + std::to_string(host.pid()) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return 0L;
  };
  long threads_before = status("Threads:");
  // Bound sockets that never answer stand for the forged hosts.
  std::vector<RawClient> forged;
  for (int i = 0; i < 250; ++i) forged.emplace_back(fmt::format("127.1.{}.{}", i / 200, 1 + i % 200).c_str());
  for (int rate : {1000, 10000}) {
    SCOPED_TRACE(rate);
    // A fresh server each time; the one before ends with its transfers.
    Answer a = host.call("tftp_start", Json{{"dir", served.string()}, {"port", 0}, {"writable", false}});
    ASSERT_TRUE(a.ok) << a.error;
    int port = a.value.get<int>();
    RawClient slow("127.0.0.3");
    std::optional<std::string> got;
    std::atomic<bool> answered{false};
    std::thread device([&] { got = slow_download(slow, port, "f.bin", 300ms, 2, &answered); });
    for (int i = 0; i < 500 && !answered; ++i) std::this_thread::sleep_for(10ms);
    // Enough to fill every place.
    flood(forged, port, rrq("f.bin"), 100, rate);
    // Every place is taken, nearly all by clients that never answered.
    std::optional<TftpPacket> served_first;
    RawClient newcomer("127.0.0.4");
    for (int i = 0; i < 3 && !served_first; ++i) {
      newcomer.send(port, rrq("f.bin"));
      served_first = newcomer.recv(1s);
    }
    long threads_max = status("Threads:");
    for (int round = 0; round < 9; ++round) {
      flood(forged, port, rrq("f.bin"), rate / 10, rate);
      threads_max = std::max(threads_max, status("Threads:"));
    }
    device.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, pattern(3000));
    ASSERT_TRUE(served_first);
    EXPECT_TRUE(std::holds_alternative<TftpData>(*served_first));
    // Transfers run on the runtime's bounded pool, never a thread each (one
    // more: the task thread that ran the start lingers).
    EXPECT_LE(threads_max, threads_before + static_cast<long>(Runtime::kMaxLongThreads) + 1);
    EXPECT_LT(status("VmHWM:"), 200L << 10);
  }
  EXPECT_TRUE(host.call("tftp_stop").ok);
  fs::remove_all(root);
}

// Run as an unprivileged user: a folder it cannot read, or cannot write to
// for uploads, is refused at the start with the folder and the right named.
TEST(TftpAsUser, FolderWithoutTheRightIsRefusedAtStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::string root = testkit::make_temp_dir("vx-tftp-user");
  ::chmod(root.c_str(), 0755);
  const std::string closed = root + "/closed", shared = root + "/shared";
  fs::create_directories(closed);
  fs::create_directories(shared);
  ::chmod(closed.c_str(), 0700);
  ::chmod(shared.c_str(), 0755);
  testkit::CmdHost host({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  struct {
    std::string dir;
    bool writable;
    std::string want;
  } cases[] = {
      {closed, false, "Cannot serve " + closed + ": this user has no read permission on the folder"},
      {closed, true, "Cannot serve " + closed + ": this user has no read permission on the folder"},
      {shared, true,
       "Cannot serve " + shared + " for uploads: this user has no write permission on the folder"},
      {shared, false, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.dir + (c.writable ? " rw" : " r"));
    Answer a = host.call("tftp_start", Json{{"dir", c.dir}, {"port", 0}, {"writable", c.writable}});
    EXPECT_EQ(a.error, c.want);
    EXPECT_EQ(host.call("tftp_status").value["running"], c.want.empty());
    host.call("tftp_stop");
  }
  fs::remove_all(root);
}

// A request whose client never answers costs at most two packets to the
// address it names, a read's and a write's alike, and nothing after the
// transfer gave up; the client that then asks again, as tftp-hpa does when
// it heard nothing, is answered and served.
TEST_F(TftpServer, AnUnansweredRequestCostsAtMostTwoPackets) {
  limits.wait = 200ms;
  write(served / "f.bin", pattern(700));
  int port = start();
  struct {
    bool write;
    std::string request;
  } cases[] = {{false, rrq("f.bin")}, {true, wrq("up.bin")}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.write ? "write" : "read");
    h.sink->clear();
    RawClient silent;
    silent.send(port, k.request);
    int packets = 0;
    // Past the whole schedule of either direction.
    while (silent.recv(limits.wait * 2 * (limits.sends + 2) + 500ms)) ++packets;
    EXPECT_EQ(packets, kTftpUnansweredSends);
    ASSERT_TRUE(h.sink->wait_until(
        [](auto& evs) {
          return std::ranges::any_of(evs, [](auto& e) { return e.payload["status"] == "error"; });
        },
        10s));
    // It asks again, and answers this time.
    silent.send(port, k.request);
    auto first = silent.recv();
    ASSERT_TRUE(first);
    int tid = silent.last_port;
    if (k.write) {
      EXPECT_EQ(std::get<TftpAck>(*first).block, 0);
      silent.send(tid, build_tftp_data(1, "new"));
      auto ack = silent.recv();
      ASSERT_TRUE(ack && std::holds_alternative<TftpAck>(*ack));
      EXPECT_EQ(std::get<TftpAck>(*ack).block, 1);
      EXPECT_EQ(silent.last_port, tid);
      EXPECT_EQ(event_of(finished(2), "up.bin", "done")["bytes"], 3);
    } else {
      EXPECT_EQ(std::get<TftpData>(*first).block, 1);
      silent.send(tid, build_tftp_ack(1));
      auto second = silent.recv();
      ASSERT_TRUE(second && std::holds_alternative<TftpData>(*second));
      EXPECT_EQ(silent.last_port, tid);
      silent.send(tid, build_tftp_ack(2));
      EXPECT_EQ(event_of(finished(2), "f.bin", "done")["bytes"], 700);
    }
  }
}

// A client whose first answer is lost while forged sources, each asking
// once, turn the waiting line over: its request is given up in silence, and
// the answer it sends again on its own time-out brings the transfer back,
// a read's and a write's alike; so does one that comes after the request's
// whole schedule, with no flood. A forged source's late packet costs the
// address it names at most one packet, and never a retransmit schedule:
// two for a request and a late answer, and one more for each repeat of that
// answer no sooner than half a wait; anything else brings nothing.
TEST_F(TftpServer, ALateFirstAnswerBringsBackWhatAFloodPushedOut) {
  limits.wait = 600ms;
  limits.max_opening = 4;
  write(served / "f.bin", pattern(3000));
  int port = start();
  // The listener takes datagrams in order: once this stray one is answered,
  // every request before it has been dealt with.
  auto settle = [&] {
    RawClient last("127.0.0.91");
    for (int i = 0; i < 5; ++i) {
      last.send(port, build_tftp_ack(1));
      if (last.recv(1s)) return true;
    }
    return false;
  };
  // Forged sources that never answer, one request each, each sent its
  // DATA 1 before the next asks: the line of four turns over twice.
  auto push_out = [&](std::vector<RawClient>& forged, int from) {
    for (int i = 0; i < 12; ++i) {
      forged.emplace_back(fmt::format("127.9.{}.{}", from, 1 + i).c_str());
      forged.back().send(port, rrq("f.bin"));
      auto p = forged.back().recv(1s);
      if (!p || !std::holds_alternative<TftpData>(*p)) return false;
    }
    return settle();
  };
  auto ended = [](const char* filename) {
    return [filename](const std::vector<testkit::RecordedEvent>& evs) {
      return std::ranges::any_of(evs, [&](auto& e) {
        return e.name == "tftp://transfer" && e.payload["filename"] == filename &&
               e.payload["status"] == "done";
      });
    };
  };
  struct {
    bool write, flood;
    std::string request;
    const char* gone;  // how the request ended, unanswered
  } cases[] = {
      // Without a flood first, so that their events go out one by one.
      {false, false, rrq("f.bin"), "timed out waiting for ACK"},
      {true, false, wrq("up.bin"), "timed out waiting for DATA"},
      {false, true, rrq("f.bin"), "dropped: no answer from the client while the server was busy"},
      {true, true, wrq("up.bin"), "dropped: no answer from the client while the server was busy"},
  };
  int from = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.write ? "write" : "read") +
                 (k.flood ? ", pushed out" : ", past its schedule"));
    h.sink->clear();
    fs::remove(served / "up.bin");
    RawClient c("127.0.0.90");
    c.send(port, k.request);
    auto first = c.recv();
    ASSERT_TRUE(first);
    int tid = c.last_port;
    // Its answer is lost, and the flood pushes its request out, or its
    // schedule runs out.
    std::vector<RawClient> forged;
    if (k.flood) {
      ASSERT_TRUE(push_out(forged, from++));
    }
    ASSERT_TRUE(h.sink->wait_until(
        [&](auto& evs) {
          return std::ranges::any_of(evs, [&](auto& e) {
            return e.payload["peer"].template get<std::string>().starts_with("127.0.0.90:") &&
                   e.payload["error"] == k.gone;
          });
        },
        10s));
    while (c.recv(0ms)) {  // its first packet again, sent before it was given up
    }
    // Sent again, a client's way, it is heard.
    if (k.write) {
      ASSERT_TRUE(std::holds_alternative<TftpAck>(*first));
      c.send(tid, build_tftp_data(1, pattern(512)));
      auto ack = c.recv();
      ASSERT_TRUE(ack && std::holds_alternative<TftpAck>(*ack));
      EXPECT_EQ(std::get<TftpAck>(*ack).block, 1);
      EXPECT_EQ(c.last_port, tid);
      c.send(tid, build_tftp_data(2, "end"));
      ack = c.recv();
      ASSERT_TRUE(ack && std::holds_alternative<TftpAck>(*ack));
      EXPECT_EQ(std::get<TftpAck>(*ack).block, 2);
      ASSERT_TRUE(h.sink->wait_until(ended("up.bin"), 5s));
      EXPECT_EQ(testkit::read_file(served / "up.bin"), pattern(512) + "end");
    } else {
      std::string got = std::get<TftpData>(*first).payload;
      for (std::uint16_t acked = 1;; ++acked) {
        c.send(tid, build_tftp_ack(acked));
        if (got.size() % 512 != 0 && acked > 1) break;
        auto p = c.recv();
        ASSERT_TRUE(p && std::holds_alternative<TftpData>(*p));
        EXPECT_EQ(c.last_port, tid);
        EXPECT_EQ(std::get<TftpData>(*p).block, acked + 1);
        got += std::get<TftpData>(*p).payload;
      }
      EXPECT_EQ(got, pattern(3000));
      ASSERT_TRUE(h.sink->wait_until(ended("f.bin"), 5s));
    }
  }
  // The first eight forged requests were pushed out after their one DATA
  // 1; each source now sends what a forger might, late, to the port that
  // DATA came from.
  std::vector<RawClient> forged;
  ASSERT_TRUE(push_out(forged, from));
  const int tid = forged[0].last_port;
  struct {
    const char* what;
    std::vector<std::string> late;  // sent one after another
    std::chrono::milliseconds apart;
    int more;  // packets that come of them
  } late[] = {
      {"nothing", {}, 0ms, 0},
      {"the ACK of block 1", {build_tftp_ack(1)}, 0ms, 1},
      {"that ACK twice at once", {build_tftp_ack(1), build_tftp_ack(1)}, 0ms, 1},
      {"that ACK again after a wait, as a client repeats it",
       {build_tftp_ack(1), build_tftp_ack(1)},
       limits.wait,
       2},
      {"an ACK of another block", {build_tftp_ack(0), build_tftp_ack(2)}, 0ms, 0},
      {"DATA", {build_tftp_data(1, "x")}, 0ms, 0},
      {"an ERROR, then the ACK", {build_tftp_error(0, "gone"), build_tftp_ack(1)}, 0ms, 0},
      {"a request's bytes", {rrq("f.bin")}, 0ms, 0},
  };
  std::vector<std::thread> sources;
  std::vector<int> heard(std::size(late), 0);
  for (std::size_t i = 0; i < std::size(late); ++i) {
    sources.emplace_back([&, i] {
      for (const auto& d : late[i].late) {
        forged[i].send(tid, d);
        std::this_thread::sleep_for(late[i].apart);
      }
      // Past any schedule a transfer brought back could have.
      while (forged[i].recv(limits.wait * 2 * (limits.sends + 2) + 500ms)) ++heard[i];
    });
  }
  for (auto& t : sources) t.join();
  for (std::size_t i = 0; i < std::size(late); ++i) {
    SCOPED_TRACE(late[i].what);
    EXPECT_EQ(heard[i], late[i].more);
    // The rule: two for a request and its late answer, one for each repeat.
    EXPECT_LE(1 + heard[i],
              std::max<int>(1, kTftpUnansweredSends + static_cast<int>(late[i].late.size()) - 1));
  }
}
