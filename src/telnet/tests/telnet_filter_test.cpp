/*
 * Checks telnet_filter on byte strings written as decimal values: a table of single calls, then
 * cases that carry one pending string over several calls, as successive reads would. Comparing
 * pending afterwards shows whether an unfinished command was kept for the next call or thrown
 * away.
 */
#include <gtest/gtest.h>

#include "telnet/telnet_filter.hpp"

using namespace vx;

namespace {
std::string b(std::initializer_list<int> bytes) {
  std::string s;
  for (int x : bytes) s.push_back(static_cast<char>(x));
  return s;
}
}  // namespace

TEST(TelnetFilter, Table) {
  struct Row {
    std::string in, output, replies, left;
  } rows[] = {
      {"plain text", "plain text", "", ""},
      {b({255, 253, 24, 255, 251, 1}), "", b({255, 252, 24, 255, 254, 1}), ""},
      {"a" + b({255, 255}) + "b", "a\xff" "b", "", ""},
      {"x" + b({255, 250, 24, 1, 255, 240}) + "y", "xy", "", ""},
      {b({255, 252, 3, 255, 254, 5}), "", "", ""},
      {b({255, 241}) + "z", "z", "", ""},              // NOP dropped
      {"q" + b({255}), "q", "", b({255})},              // IAC at the end
      {b({255, 251}), "", "", b({255, 251})},           // option byte missing
      {"s" + b({255, 250, 24, 1}), "s", "", b({255, 250, 24, 1})},
  };
  for (auto& r : rows) {
    std::string pending = r.in;
    auto f = telnet_filter(pending);
    EXPECT_EQ(f.output, r.output);
    EXPECT_EQ(f.replies, r.replies);
    EXPECT_EQ(pending, r.left);
  }
}

// The first read ends on a lone 255, so nothing can be answered yet; with 251 and 3 added the
// command is complete and is refused with 255 254 3.
TEST(TelnetFilter, CommandSplitAcrossReads) {
  std::string pending = "login" + b({255});
  auto f1 = telnet_filter(pending);
  EXPECT_EQ(f1.output, "login");
  pending += b({251, 3}) + ":";
  auto f2 = telnet_filter(pending);
  EXPECT_EQ(f2.replies, b({255, 254, 3}));
  EXPECT_EQ(f2.output, ":");
  EXPECT_TRUE(pending.empty());
}

TEST(TelnetFilter, OverlongSubnegotiationIsDiscarded) {
  std::string pending = "a" + b({255, 250}) + std::string(1024, 'x');
  auto f = telnet_filter(pending);
  EXPECT_EQ(f.output, "a");
  EXPECT_EQ(pending.size(), 1026u);  // still within bounds: kept
  // The 1024 bytes kept so far equal kMaxSubnegotiation; 976 more make 2000, so the filter clears
  // the whole buffer.
  pending += std::string(976, 'x');
  f = telnet_filter(pending);
  EXPECT_TRUE(pending.empty());
  pending += std::string("yy") + b({255, 240}) + "shown";
  f = telnet_filter(pending);
  EXPECT_EQ(f.output, "yyshown");  // a stray IAC SE is dropped like any other command
}
