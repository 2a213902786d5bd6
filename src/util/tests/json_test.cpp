/*
 * Pins down how JSON is dumped and parsed, and how text is trimmed and split. The parsing tests
 * compare the value together with the set of JSON Pointers reported for repeated keys, since the
 * two must agree. Others feed text that is too deep, too repetitive or broken, and check that the
 * refusal comes back as a short error text.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "util/json.hpp"
#include "util/text.hpp"

using namespace vx;

TEST(Json, DumpReplacesInvalidUtf8) {
  // 0xFF can start no sequence, and 0xC3 needs a continuation byte but meets '(': each becomes one
  // U+FFFD, and the '(' stays.
  Json j = std::string("ok\xFF\xC3(");
  EXPECT_EQ(dump_json(j), "\"ok\xEF\xBF\xBD\xEF\xBF\xBD(\"");
}

TEST(Json, ParseKeepsOrderAndFindsDuplicates) {
  auto p = parse_json(R"({"b":1,"a":{"x":1,"x":2},"l":[{"k":1,"k":2}],"b":3})");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->duplicate_keys, (std::set<std::string>{"/b", "/a/x", "/l/0/k"}));
  EXPECT_EQ(p->value.begin().key(), "b");
  // A repeated member keeps its first place and takes its last value.
  EXPECT_EQ(dump_json(p->value), R"({"b":3,"a":{"x":2},"l":[{"k":2}]})");
  auto broken = parse_json("{");
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().text.empty());
}

TEST(Json, DuplicatePointersUnderDeepPaths) {
  auto p = parse_json(
      R"({"a/b":[0,{"x":[1,[{"~k":1,"~k":2}]]}],"c":{"d":{"e":1,"e":2}},"c2":[[],[{"q":0,"q":1}]]})");
  ASSERT_TRUE(p);
  // Pointers escape '~' as ~0 and '/' as ~1, so key "a/b" reads a~1b and "~k" reads ~0k; plain
  // numbers such as the 1 after it are array places.
  EXPECT_EQ(p->duplicate_keys, (std::set<std::string>{"/a~1b/1/x/1/0/~0k", "/c/d/e", "/c2/1/0/q"}));
}

// A repeated member drops the value it replaces, and with it the repeats
// found inside: each reported pointer names a member that is there.
TEST(Json, RepeatsInsideAReplacedValueAreNotReported) {
  struct Case {
    const char* text;
    std::set<std::string> duplicates;
  };
  // In the third case the first "a" takes its repeated "b" with it, while the repeat in the value
  // that replaced it stays. In the fourth, "a/" merely begins like "a": dropping what lay under /a
  // must leave /a~1/k alone.
  const Case cases[] = {
      {R"({"id":22,"cmd":"x","args~s":{"*a~/b":{"":[[{"q":1,"q":null}]]}},"cmd":"x","args~s":{"a~/b":{}}})",
       {"/cmd", "/args~0s"}},
      {R"({"a":{"b":1,"b":2},"a":{"b":3}})", {"/a"}},
      {R"({"a":{"b":1,"b":2},"a2":{"x":0},"a":{"c":{"d":0,"d":1}}})", {"/a", "/a/c/d"}},
      {R"({"a":[{"k":0,"k":1}],"a/":{"k":0,"k":1},"a":0})", {"/a", "/a~1/k"}},
  };
  for (const auto& c : cases) {
    auto p = parse_json(c.text);
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->duplicate_keys, c.duplicates) << c.text;
    for (const auto& d : p->duplicate_keys) EXPECT_TRUE(p->value.contains(Json::json_pointer(d))) << d;
  }
}

TEST(Json, NestingDepthIsBounded) {
  auto nested = [](std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  auto refusal = [](const std::string& text) {
    auto r = parse_json(text);
    return r ? std::string("parsed") : r.error().text;
  };
  EXPECT_EQ(refusal(nested(kMaxJsonDepth, '[', ']')), "parsed");
  for (std::size_t depth : {kMaxJsonDepth + 1, std::size_t(40000)})
    EXPECT_EQ(refusal(nested(depth, '[', ']')), "JSON nested deeper than 128 levels") << depth;
  std::string objects;
  // The <= opens one object more than the limit, and the next line closes as many, so depth is the
  // only ground for refusal.
  for (std::size_t i = 0; i <= kMaxJsonDepth; ++i) objects += "{\"k\":";
  objects += "1" + std::string(kMaxJsonDepth + 1, '}');
  EXPECT_EQ(refusal(objects), "JSON nested deeper than 128 levels");
}

// Repeats of distinct keys under a long member name would each carry the
// name again: refused once they outgrow the text itself.
TEST(Json, RepeatedKeysUnderALongNameAreBounded) {
  // Each pointer would repeat the 4096-byte name: 2000 of them come to over 8 MB, from a text of
  // some 44 KB.
  std::string body;
  for (int i = 0; i < 2000; ++i) body += fmt::format("\"k{0}\":0,\"k{0}\":0,", i);
  // A trailing comma would be refused as a syntax error before the repeats counted.
  body.pop_back();
  auto many = parse_json("{\"" + std::string(4096, 'n') + "\":{" + body + "}}");
  ASSERT_FALSE(many);
  EXPECT_EQ(many.error().text, "JSON repeats too many object keys");
  auto few = parse_json("{\"" + std::string(4096, 'n') + "\":{\"a\":0,\"a\":1}}");
  ASSERT_TRUE(few);
  EXPECT_EQ(few->duplicate_keys.size(), 1u);
}

// The reader's message quotes where it stopped, which may be most of the
// text: it keeps the first hundred characters.
TEST(Json, ParseErrorsQuoteTheInputShort) {
  // In the row of the unterminated string the opening quote takes one of the hundred places, which
  // leaves 99 for the x.
  const std::string cut = std::string(100, '9') + "\u2026";
  struct Row {
    std::string text;
    std::string has;
  } rows[] = {
      {R"({"id":)" + std::string(4 << 20, '9') + "}", "number overflow parsing '" + cut + "'"},
      {"[\"" + std::string(1 << 20, 'x'), "last read: '\"" + std::string(99, 'x') + "\u2026'"},
      {"[1x]", "last read: '1x'; expected ']'"},
  };
  for (const auto& r : rows) {
    auto parsed = parse_json(r.text);
    ASSERT_FALSE(parsed);
    const std::string& e = parsed.error().text;
    EXPECT_LT(e.size(), 300u);
    EXPECT_NE(e.find(r.has), std::string::npos) << e;
  }
}

TEST(Text, Trim) {
  EXPECT_EQ(trim("  \t a b \n"), "a b");
  // A no-break space (U+00A0) in front and an ideographic space (U+3000) behind.
  EXPECT_EQ(trim("\xC2\xA0x\xE3\x80\x80"), "x");
  EXPECT_EQ(trim("   "), "");
}

TEST(Text, SplitTrimmedKeepsEveryPlace) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_trimmed(" a , b ,c", ','), (V{"a", "b", "c"}));
  EXPECT_EQ(split_trimmed("a,,b,", ','), (V{"a", "", "b", ""}));
  // Empty text still gives one empty piece, never an empty list.
  EXPECT_EQ(split_trimmed("", ','), (V{""}));
}
