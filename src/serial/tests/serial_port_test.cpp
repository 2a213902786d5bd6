/*
 * Exercises SerialPort over pseudo-terminals in place of hardware. The fixture has socat create
 * two joined ptys under a temporary directory, and its tests open one or both ends to check
 * transfer, exclusive opening, timeouts and the loss of the peer. The last test needs no socat, as
 * it opens only paths that are not terminals.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/testkit.hpp"
#include "serial/serial_port.hpp"
#include "util/child.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A pty pair from socat: what one end writes, the other reads.
class PtyPair : public ::testing::Test {
 protected:
  void SetUp() override {
    if (find_program("socat").empty()) GTEST_SKIP() << "socat not installed";
    dir = testkit::make_temp_dir("vx-pty");
    a = dir + "/a";
    b = dir + "/b";
    int err = 0;
    socat = Child::spawn({"socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b}, {}, &err);
    ASSERT_TRUE(socat);
    // socat makes the links some time after it starts, so this waits for both, for about two
    // seconds at most.
    for (int i = 0; i < 200 && !(fs::exists(a) && fs::exists(b)); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(a) && fs::exists(b));
  }
  // Runs even when SetUp skipped or failed, so the child and the directory may not exist yet.
  void TearDown() override {
    if (socat) socat->kill_and_reap();
    if (!dir.empty()) fs::remove_all(dir);
  }
  std::string read_some(SerialPort& p, std::size_t want) {
    std::string out;
    char buf[4096];
    // Rounds without data count too, so a silent port gives a short string instead of a hang. With
    // 4096 bytes a round, 409,600 is the most it can collect.
    for (int i = 0; i < 100 && out.size() < want; ++i) {
      std::size_t got = 0;
      if (p.read(buf, sizeof buf, &got) == SerialPort::ReadResult::Data) out.append(buf, got);
    }
    return out;
  }
  std::string dir, a, b;
  std::unique_ptr<Child> socat;
};

}  // namespace

TEST_F(PtyPair, DataBothWaysAndExclusiveOpen) {
  auto pa = SerialPort::open(a, 115200);
  auto pb = SerialPort::open(b, 9600);
  ASSERT_TRUE(pa->write_all("hello", 5));
  EXPECT_EQ(read_some(*pb, 5), "hello");
  std::string big(100000, 'x');
  // 100,000 bytes are more than a pty buffers, so the write needs its own thread while this one
  // drains the other end.
  std::thread writer([&] { EXPECT_TRUE(pb->write_all(big.data(), big.size())); });
  EXPECT_EQ(read_some(*pa, big.size()).size(), big.size());
  writer.join();
  try {
    // pa still holds the port, so even this same process must be refused.
    SerialPort::open(a, 115200);
    FAIL() << "second open succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unable to acquire exclusive lock on serial port");
  }
  // Everything sent was drained above, so a read through the clone has nothing to return and times
  // out.
  auto reader = pa->clone();
  std::size_t got = 0;
  char c;
  EXPECT_EQ(reader->read(&c, 1, &got), SerialPort::ReadResult::Timeout);
}

TEST_F(PtyPair, PeerGoneEndsReads) {
  auto pa = SerialPort::open(a, 115200);
  socat->kill_and_reap();
  // Dropping the child here keeps TearDown from reaping it a second time.
  socat.reset();
  char buf[16];
  std::size_t got = 0;
  SerialPort::ReadResult r = SerialPort::ReadResult::Timeout;
  // The hangup may take a moment to arrive, so up to 40 timeouts are allowed before the read must
  // report an error.
  for (int i = 0; i < 40 && r == SerialPort::ReadResult::Timeout; ++i) r = pa->read(buf, sizeof buf, &got);
  EXPECT_EQ(r, SerialPort::ReadResult::Error);
}

TEST(SerialPort, RefusesWhatIsNotATerminal) {
  std::string dir = testkit::make_temp_dir("vx-serial");
  std::ofstream(dir + "/plain") << "data";
  // /dev/null is a character device but no terminal, so checking the file type alone would not be
  // enough to refuse it.
  for (const std::string& path : {dir + "/plain", std::string("/dev/null")}) {
    try {
      SerialPort::open(path, 9600);
      ADD_FAILURE() << path << " opened";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Not a serial device") << path;
    }
  }
  try {
    SerialPort::open(dir + "/missing", 9600);
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "No such file or directory (os error 2)");
  }
  fs::remove_all(dir);
}
