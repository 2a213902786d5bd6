/*
 * Checks the JSON and text helpers on broken UTF-8, key order, duplicate keys and trimming.
 */
#include <gtest/gtest.h>

#include "util/json.hpp"
#include "util/text.hpp"

using namespace vx;

TEST(Json, DumpReplacesInvalidUtf8) {
  Json j = std::string("ok\xFF\xC3(");
  // FF is never valid, and C3 needs a continuation byte that '(' is not, so each is replaced and
  // '(' stays.
  EXPECT_EQ(dump_json(j), "\"ok\xEF\xBF\xBD\xEF\xBF\xBD(\"");
  EXPECT_EQ(sanitize_utf8("a\xE2\x82"), "a\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(is_valid_utf8("\xE2\x82\xAC"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
}

TEST(Json, ParseKeepsOrderAndFindsDuplicates) {
  auto p = parse_json(R"({"b":1,"a":{"x":1,"x":2},"l":[{"k":1,"k":2}],"b":3})");
  ASSERT_TRUE(p);
  // Duplicates are reported as paths from the root, with array elements by index.
  EXPECT_EQ(p->duplicate_keys, (std::set<std::string>{"/b", "/a/x", "/l/0/k"}));
  EXPECT_EQ(p->value.begin().key(), "b");
  std::string err;
  EXPECT_FALSE(parse_json("{", &err));
  EXPECT_FALSE(err.empty());
}

TEST(Text, Trim) {
  EXPECT_EQ(trim("  \t a b \n"), "a b");
  // C2 A0 is the no-break space and E3 80 80 the ideographic space, so trimming goes beyond ASCII.
  EXPECT_EQ(trim("\xC2\xA0x\xE3\x80\x80"), "x");
  EXPECT_EQ(trim("   "), "");
}
