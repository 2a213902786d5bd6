#include <gtest/gtest.h>

#include "terminal/telnet_filter.hpp"

using namespace vx;

namespace {
std::string b(std::initializer_list<int> bytes) {
  std::string s;
  for (int x : bytes) s += static_cast<char>(x);
  return s;
}
}  // namespace

TEST(TelnetFilter, RefusesEverythingKeepsCutOffCommands) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;  // fed one after another
    std::string output, replies, left;
  } cases[] = {
      {"offers refused in order",
       {b({255, 253, 24, 255, 251, 1}) + "hi"},
       "hi",
       b({255, 252, 24, 255, 254, 1}),
       ""},
      {"refusals of refusals dropped", {b({255, 252, 3, 255, 254, 5}) + "x"}, "x", "", ""},
      {"doubled 255", {"a" + b({255, 255}) + "b"}, "a" + b({255}) + "b", "", ""},
      {"IAC split from WILL", {"a" + b({255}), b({251, 3}) + "b"}, "ab", b({255, 254, 3}), ""},
      {"option byte in next read", {b({255, 253}), b({31})}, "", b({255, 252, 31}), ""},
      {"subnegotiation vanishes", {"<" + b({255, 250, 24, 1, 255, 240}) + ">"}, "<>", "", ""},
      {"subnegotiation across reads", {"<" + b({255, 250, 24}), b({1, 255, 240}) + ">"}, "<>", "", ""},
      {"unfinished subnegotiation waits",
       {"<" + b({255, 250}) + std::string(1024, 'z')},
       "<",
       "",
       b({255, 250}) + std::string(1024, 'z')},
      {"overlong subnegotiation discarded",
       {"<" + b({255, 250}) + std::string(1025, 'z'), "more" + b({255, 240}) + "after"},
       "<moreafter",
       "",
       ""},
      {"other commands dropped", {b({255, 241}) + "x" + b({255, 246})}, "x", "", ""},
      {"lone IAC kept", {"x" + b({255})}, "x", "", b({255})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pending;
    TelnetFiltered all;
    for (const auto& r : c.reads) {
      pending += r;
      auto f = telnet_filter(pending);
      all.output += f.output;
      all.replies += f.replies;
    }
    EXPECT_EQ(all.output, c.output);
    EXPECT_EQ(all.replies, c.replies);
    EXPECT_EQ(pending, c.left);
  }
}

TEST(TelnetInput, EnterIsCarriageReturnLineFeedAndIacIsDoubled) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;  // one after another
    std::string wire;
  } cases[] = {
      {"enter", {"ls\r"}, "ls\r\n"},
      {"enter already with its line feed", {"ls\r\n"}, "ls\r\n"},
      {"line feed of an enter in the next write", {"a\r", "\nb"}, "a\r\nb"},
      {"a later line feed is kept", {"a\r", "b\n"}, "a\r\nb\n"},
      {"bare line feed", {"a\nb"}, "a\nb"},
      {"two enters", {"\r\r"}, "\r\n\r\n"},
      {"data byte 255", {"x" + b({255}) + "y"}, "x" + b({255, 255}) + "y"},
      {"nothing", {""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool after_cr = false;
    std::string wire;
    for (const auto& w : c.writes) wire += telnet_encode_input(w, after_cr);
    EXPECT_EQ(wire, c.wire);
  }
}
