/*
 * Checks the telnet code without a network: bytes go in, and the text to show, the replies to the
 * server and the bytes held back are compared. Agreed options and an unfinished command outlive a
 * single call, in TelnetOptions and in the pending string, so the cases can split a command
 * between reads. The encoding of typed input is checked the same way, with a flag carried between
 * writes.
 */
#include <gtest/gtest.h>

#include "terminal/telnet_filter.hpp"

using namespace vx;

namespace {
std::string b(std::initializer_list<int> bytes) {
  std::string s;
  // Appending byte by byte keeps the zeros, at which a C string would end.
  for (int x : bytes) s += static_cast<char>(x);
  return s;
}
}  // namespace

// A repeated request for an agreed option and a refusal of one never agreed get no reply, which
// keeps two ends from answering each other without end.
TEST(TelnetFilter, NegotiatesAsATerminalRefusesTheRestKeepsCutOffCommands) {
  // Columns and rows take two bytes each, high byte first: 0, 80 and 0, 24. The cases set no size,
  // so this is also what default options report.
  const std::string naws_80x24 = b({255, 250, 31, 0, 80, 0, 24, 255, 240});
  const std::string ttype_is = b({255, 250, 24, 0}) + "xterm-256color" + b({255, 240});
  // Two cases fix the limit of a subnegotiation: 1024 bytes after its opening pair are still held
  // back, 1025 are thrown away. Text from the next read then shows again, and the late closing
  // pair vanishes.
  struct Case {
    const char* name;
    std::vector<std::string> reads;  // fed one after another
    std::string output, replies, left;
  } cases[] = {
      {"echo and go-ahead accepted, size and type offered",
       {b({255, 251, 1, 255, 251, 3, 255, 253, 24, 255, 253, 31}) + "hi"},
       "hi",
       b({255, 253, 1, 255, 253, 3, 255, 251, 24, 255, 251, 31}) + naws_80x24,
       ""},
      {"other offers refused in order",
       {b({255, 253, 34, 255, 251, 5}) + "hi"},
       "hi",
       b({255, 252, 34, 255, 254, 5}),
       ""},
      {"an agreed option asked again gets no answer",
       {b({255, 251, 1, 255, 251, 1, 255, 253, 31, 255, 253, 31})},
       "",
       b({255, 253, 1, 255, 251, 31}) + naws_80x24,
       ""},
      {"a withdrawal is acknowledged once",
       {b({255, 251, 1, 255, 252, 1, 255, 252, 1, 255, 253, 24, 255, 254, 24, 255, 254, 24})},
       "",
       b({255, 253, 1, 255, 254, 1, 255, 251, 24, 255, 252, 24}),
       ""},
      {"terminal type sent when asked",
       {b({255, 253, 24}), "<" + b({255, 250, 24, 1, 255, 240}) + ">"},
       "<>",
       b({255, 251, 24}) + ttype_is,
       ""},
      {"terminal type not agreed: no answer", {"<" + b({255, 250, 24, 1, 255, 240}) + ">"}, "<>", "", ""},
      {"refusals of refusals dropped", {b({255, 252, 5, 255, 254, 5}) + "x"}, "x", "", ""},
      {"doubled 255", {"a" + b({255, 255}) + "b"}, "a" + b({255}) + "b", "", ""},
      {"IAC split from WILL", {"a" + b({255}), b({251, 5}) + "b"}, "ab", b({255, 254, 5}), ""},
      {"option byte in next read", {b({255, 253}), b({34})}, "", b({255, 252, 34}), ""},
      {"subnegotiation across reads",
       {"<" + b({255, 253, 24, 255, 250, 24}), b({1, 255, 240}) + ">"},
       "<>",
       b({255, 251, 24}) + ttype_is,
       ""},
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
    TelnetOptions options;
    TelnetFiltered all;
    for (const auto& r : c.reads) {
      // New bytes join what the last call left. With IAC split from WILL, the first call outputs
      // "a" and leaves 255; the second sees 255, 251, 5, "b", refuses with 255, 254, 5 and outputs
      // "b".
      pending += r;
      auto f = telnet_filter(pending, options);
      all.output += f.output;
      all.replies += f.replies;
    }
    EXPECT_EQ(all.output, c.output);
    EXPECT_EQ(all.replies, c.replies);
    EXPECT_EQ(pending, c.left);
  }
}

TEST(TelnetFilter, WindowSizeTakesThePaneSizeAndDoublesIac) {
  EXPECT_EQ(telnet_window_size(133, 41), b({255, 250, 31, 0, 133, 0, 41, 255, 240}));
  // A size byte of 255 would read as the start of a command, so it is doubled: 255 goes out as 0,
  // 255, 255 and 0x1ff as 1, 255, 255, before the closing 255, 240.
  EXPECT_EQ(telnet_window_size(255, 0x1ff), b({255, 250, 31, 0, 255, 255, 1, 255, 255, 255, 240}));
  TelnetOptions options;
  // A size set before the server asks is the one sent along with the agreement.
  options.cols = 200;
  options.rows = 60;
  std::string pending = b({255, 253, 31});
  EXPECT_EQ(telnet_filter(pending, options).replies,
            b({255, 251, 31, 255, 250, 31, 0, 200, 0, 60, 255, 240}));
  EXPECT_TRUE(options.window_size);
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
    // Declared outside the loop because an enter and its line feed may come in separate writes.
    // "a\r" sends its line feed at once, so the one opening "\nb" is dropped; in "b\n" another
    // byte has come between, and the line feed stays.
    bool after_cr = false;
    std::string wire;
    for (const auto& w : c.writes) wire += telnet_encode_input(w, after_cr);
    EXPECT_EQ(wire, c.wire);
  }
}
