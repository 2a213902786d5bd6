/*
 * Tests the application's side of the capture protocol without starting the capture program.
 * Interface choice, error payloads and refused starts get hand-made values, so the outcome does
 * not hang on the machine's interfaces or groups. The stream test plays the program's part by
 * writing records into a pipe.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "capture/capture_wire.hpp"
#include "capture/client.hpp"
#include "util/io.hpp"
#include "util/os_error.hpp"

using namespace vx;

TEST(CaptureInterfaces, ChoiceAndSeenList) {
  // The flags are MAC, up and loopback. Only eth1 passes all three tests, so it is chosen although
  // eth0 comes before it.
  std::vector<CaptureInterface> all = {
      {"lo", false, true, true}, {"eth0", true, false, false}, {"eth1", true, true, false}};
  auto chosen = [](const std::vector<CaptureInterface>& from, const std::optional<std::string>& wanted) {
    auto r = choose_capture_interface(from, wanted);
    // The "!" marks an error, so one string comparison covers both outcomes.
    return r ? *r : "!" + r.error().text;
  };
  EXPECT_EQ(chosen(all, std::nullopt), "eth1");
  EXPECT_EQ(chosen(all, "eth0"), "eth0");  // named: state not examined
  EXPECT_EQ(
      chosen(all, "ETH0"),
      "!No suitable interface found for capture. Seen: lo (mac=false); eth0 (mac=true); eth1 (mac=true)");
  EXPECT_EQ(chosen({}, std::nullopt), "!No suitable interface found for capture. Seen: none");
}

TEST(CaptureErrors, RecordsGiveTheSystemTextWhenTheErrnoIsKnown) {
  // The rows cover a known errno, whose system text replaces the payload's; errno 0, which keeps
  // the payload's text; and a payload without a tab, taken whole.
  struct {
    const char* payload;
    std::string text;
    int code;
  } cases[] = {
      {"1\tignored", os_error_text(1), 1},
      {"0\tNo such device exists", "No such device exists", 0},
      {"no tab at all", "no tab at all", 0},
  };
  for (const auto& c : cases) {
    Error e = capture_error(c.payload);
    EXPECT_EQ(e.text, c.text) << c.payload;
    EXPECT_EQ(e.code, c.code) << c.payload;
  }
}

// A refused start of the capture program tells this user how to run it.
TEST(CaptureErrors, RefusedStartSaysHowToJoinTheCaptureGroup) {
  const std::string join =
      "Only members of the group vextorin-capture may capture packets: choose \"Grant packet capture "
      "access\", "
      "or run \"sudo usermod -aG vextorin-capture $USER\" and log in again.";
  const std::string relogin =
      "You were added to the group vextorin-capture after this session began: log out and back in, then "
      "start "
      "the capture again.";
  Error denied = os_failure(EACCES), missing = os_failure(ENOENT);
  struct {
    Error in;
    CaptureGroupStanding standing;
    std::string text;
    int code;
  } cases[] = {
      {denied, {false, false}, join, EACCES},
      {denied, {true, false}, relogin, 0},
      {denied, {true, true}, denied.text, EACCES},  // a member all along: the system's text stands
      {missing, {false, false}, missing.text, ENOENT},
  };
  for (const auto& c : cases) {
    Error e = capture_start_error(c.in, c.standing);
    EXPECT_EQ(e.text, c.text) << c.standing.member << c.standing.in_session;
    EXPECT_EQ(e.code, c.code);
  }
}

// A record up to the largest the program writes is read whole; a longer
// length is an error at once, not a wait for gigabytes.
TEST(CaptureRecords, LengthAboveTheLargestFrameIsAnError) {
  // The limit itself (262144), one above it, and the largest value four bytes can hold.
  for (std::uint32_t len : {capture_wire::kMaxPayload, capture_wire::kMaxPayload + 1, 0xFFFFFFFFu}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string head{capture_wire::kFrame, static_cast<char>(len >> 24), static_cast<char>(len >> 16),
                     static_cast<char>(len >> 8), static_cast<char>(len)};
    // A refused length gets only 16 bytes of body, so the error must come from the head alone.
    std::string body(len <= capture_wire::kMaxPayload ? len : 16, 'x');
    // The largest record overfills a default Linux pipe, so writing it on this thread would block
    // before anything was read.
    std::thread writer([&] {
      (void)write_all(fds[1], head + body);
      ::close(fds[1]);
    });
    RecordStream stream(fds[0]);
    auto got = stream.next(5000);
    if (len <= capture_wire::kMaxPayload) {
      ASSERT_TRUE(got && *got) << len;
      EXPECT_EQ((*got)->payload.size(), len);
    } else {
      ASSERT_FALSE(got) << len;
      // The text matters: a reader that waited for the missing bytes would fail too, but with the
      // error for ended output.
      EXPECT_EQ(got.error().text, "the capture program wrote a record longer than a frame can be");
    }
    // Joined before the read end closes, since writing to a pipe without a reader raises SIGPIPE.
    writer.join();
    ::close(fds[0]);
  }
}
