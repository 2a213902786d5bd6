#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/states.hpp"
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
  RawClient() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~RawClient() { ::close(fd_); }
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

class TftpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testkit::make_temp_dir("vx-tftp");
    served = fs::path(root) / "served";
    fs::create_directories(served / "sub");
    tftp_limits() = TftpLimits{};
  }
  void TearDown() override {
    h.call("tftp_stop");
    fs::remove_all(root);
    tftp_limits() = TftpLimits{};
  }
  int start(bool writable = true, int port = 0) {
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
  EXPECT_EQ(start, (Json{{"filename", "fw.bin"},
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
}

TEST_F(TftpServer, ReadLockStepAndOnlyTimeoutsResend) {
  tftp_limits().wait = 600ms;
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
  tftp_limits().wait = 150ms;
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
  EXPECT_EQ(denied, (Json{{"filename", "new.bin"},
                          {"direction", "write"},
                          {"peer", denied["peer"]},
                          {"bytes", 0},
                          {"status", "error"},
                          {"error", "writes disabled on this server"}}));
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

  // Into a missing directory: no final ACK, ERROR 0 instead.
  c.send(port, wrq("newdir/file.bin"));
  ASSERT_TRUE(c.recv());
  tid = c.last_port;
  c.send(tid, build_tftp_data(1, "abc"));
  auto p = c.recv();
  ASSERT_TRUE(p);
  ASSERT_TRUE(std::holds_alternative<TftpErrorPacket>(*p));
  EXPECT_EQ(std::get<TftpErrorPacket>(*p).code, 0);
  EXPECT_EQ(std::get<TftpErrorPacket>(*p).message, "write failed");

  // The client gives up.
  c.send(port, wrq("b.bin"));
  ASSERT_TRUE(c.recv());
  c.send(c.last_port, build_tftp_error(0, "disk on fire"));

  // Through a link that leads outside.
  fs::create_symlink(root, served / "out");
  c.send(port, wrq("out/x.bin"));
  p = c.recv();
  ASSERT_TRUE(p && std::holds_alternative<TftpErrorPacket>(*p));
  EXPECT_EQ(std::get<TftpErrorPacket>(*p).code, 2);

  auto ev = finished(4);
  ASSERT_EQ(ev.size(), 7u);
  EXPECT_EQ(event_of(ev, "a.bin", "done")["bytes"], 700);
  auto failed = event_of(ev, "newdir/file.bin", "error");
  EXPECT_EQ(failed["error"], "save failed: No such file or directory (os error 2)");
  EXPECT_EQ(failed["bytes"], 3);
  EXPECT_EQ(event_of(ev, "b.bin", "error")["error"], "client aborted: disk on fire");
  EXPECT_EQ(event_of(ev, "out/x.bin", "error")["error"], "access violation: path traversal rejected");
  EXPECT_FALSE(fs::exists(fs::path(root) / "x.bin"));
}

TEST_F(TftpServer, UploadSizeIsBounded) {
  tftp_limits().max_upload = 1024;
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
  EXPECT_TRUE(h.call("tftp_stop").ok);

  int first = start();
  a = h.call_json("tftp_start", Json{{"dir", served.string()}, {"port", first}, {"writable", false}});
  EXPECT_EQ(a.error,
            "Failed to bind UDP :" + std::to_string(first) + ": Address already in use (os error 98)");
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
  d.send(second, rrq("f"));
  EXPECT_FALSE(d.recv(300ms));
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

TEST_F(TftpServer, FullServerDropsSilentTransfersThenRefuses) {
  tftp_limits().max_transfers = 2;
  write(served / "f.bin", pattern(2048));
  int port = start();
  RawClient a, b, c, d;
  a.send(port, rrq("f.bin"));
  ASSERT_TRUE(a.recv());
  b.send(port, rrq("f.bin"));
  ASSERT_TRUE(b.recv());
  int b_tid = b.last_port;
  // Full: the transfer whose client never answered makes room.
  c.send(port, rrq("f.bin"));
  ASSERT_TRUE(c.recv());
  int c_tid = c.last_port;
  auto dropped = event_of(finished(1), "f.bin", "error");
  EXPECT_EQ(dropped["error"], "dropped: no answer from the client while the server was busy");
  EXPECT_EQ(dropped["bytes"], 0);
  // Both remaining clients answer: nothing may be dropped for a newcomer.
  b.send(b_tid, build_tftp_ack(1));
  ASSERT_TRUE(b.recv());
  c.send(c_tid, build_tftp_ack(1));
  ASSERT_TRUE(c.recv());
  d.send(port, rrq("f.bin"));
  auto busy = d.recv();
  ASSERT_TRUE(busy);
  EXPECT_NE(d.last_port, port);
  auto* e = std::get_if<TftpErrorPacket>(&*busy);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, 0);
  EXPECT_EQ(e->message, "server busy, try again later");
  EXPECT_EQ(finished(1).size(), 4u);  // 3 starts, 1 drop; none for the refused request
}

TEST_F(TftpServer, UploadReplacesOnlyRegularFiles) {
  write(served / "target.bin", "keep");
  fs::create_symlink("target.bin", served / "link.bin");
  ASSERT_EQ(::mkfifo((served / "pipe").c_str(), 0600), 0);
  bool device = ::mknod((served / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  int port = start();
  RawClient c;
  std::vector<std::string> names = {"link.bin", "pipe", "sub"};
  if (device) names.push_back("null");
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    c.send(port, wrq(name));
    ASSERT_TRUE(c.recv());
    c.send(c.last_port, build_tftp_data(1, "new"));
    auto p = c.recv();
    ASSERT_TRUE(p);
    auto* e = std::get_if<TftpErrorPacket>(&*p);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message, "write failed");
  }
  auto ev = finished(names.size());
  for (const auto& name : names)
    EXPECT_EQ(event_of(ev, name, "error")["error"], "save failed: not a regular file");
  EXPECT_TRUE(fs::is_symlink(served / "link.bin"));
  EXPECT_EQ(testkit::read_file(served / "target.bin"), "keep");
  EXPECT_TRUE(fs::is_fifo(served / "pipe"));
  if (device) EXPECT_TRUE(fs::is_character_file(served / "null"));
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
  int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::dup3(null, listener, O_CLOEXEC), listener);
  ::close(null);
  RawClient c;
  c.send(port, rrq("x"));  // wakes the listener, which then finds no socket
  ASSERT_TRUE(h.sink->wait_for_count("tftp://stopped", 1, 10s));
  EXPECT_EQ(h.sink->events("tftp://stopped")[0].payload,
            "TFTP server stopped: Socket operation on non-socket (os error 88)");
  auto state = h.app->states().find<TftpState>();
  ASSERT_TRUE(state);
  std::lock_guard lk(state->mutex);
  EXPECT_FALSE(state->stop.has_value());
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
    RawClient flood;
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
