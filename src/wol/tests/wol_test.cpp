/*
 * Tests the MAC parser, the packet layout and the refusals of wake_on_lan without sending
 * anything. The first two call the functions directly; the last goes through the command, so
 * argument checks and error texts are covered too.
 */
#include <gtest/gtest.h>

#include "testkit/testkit.hpp"
#include "wol/wol.hpp"

using namespace vx;

TEST(WakeOnLan, MacForms) {
  std::array<std::uint8_t, 6> want{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  for (const char* ok :
       {"00:1A:2B:3C:4D:5E", "00-1a-2b-3c-4d-5e", "001A.2B3C.4D5E", "00 1A 2B 3C 4D 5E", "001a2b3c4d5e"})
    EXPECT_EQ(parse_wol_mac(ok), want) << ok;
  // Too few digits, a letter that is not hex, and too many digits are refused. A tab is not a
  // separator, so it counts as a character and makes that text too long.
  for (const char* bad :
       {"00:1A:2B:3C:4D", "00:1A:2B:3C:4D:5G", "00\t1A\t2B\t3C\t4D\t5E", "", "001a2b3c4d5e00"})
    EXPECT_FALSE(parse_wol_mac(bad)) << bad;
}

TEST(WakeOnLan, MagicPacketLayout) {
  auto p = magic_packet({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
  ASSERT_EQ(p.size(), 102u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], 0xFF);
  // Copy r starts at 6 + 6 * r: the first covers bytes 6 to 11, the last 96 to 101.
  for (int r = 0; r < 16; ++r)
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 6 + 6 * r, p.begin() + 12 + 6 * r),
              (std::vector<std::uint8_t>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
}

// Refusals happen before any socket is opened.
TEST(WakeOnLan, Refusals) {
  testkit::Harness h(register_wol_commands);
  struct {
    const char* args;
    const char* want;
  } rows[] = {
      {R"({"mac":"00:1A:2B:3C:4D"})", "Enter a 12-digit MAC address (e.g. 00:1A:2B:3C:4D:5E)"},
      {R"({"mac":"00:1A:2B:3C:4D:5E","broadcast":" 192.168.1.0/24 "})",
       "Invalid broadcast address: 192.168.1.0/24"},
      {R"({"broadcast":null})", "command wake_on_lan missing required key mac"},
  };
  for (const auto& r : rows) {
    auto a = h.call("wake_on_lan", r.args);
    ASSERT_FALSE(a.ok);
    EXPECT_NE(a.error.find(r.want), std::string::npos) << a.error;
  }
}
