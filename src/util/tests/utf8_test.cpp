/*
 * Checks the UTF-8 validator, its error texts, the repair and the code point walk on valid,
 * cut-off and malformed bytes. Each table row runs through three functions, which must agree on
 * whether the bytes are valid.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/utf8.hpp"

using namespace vx;

TEST(Utf8, ErrorTextsAndRepair) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  // The error counts a sequence as one fault, but the repair works byte by byte: "a\xe2\x82" is
  // one incomplete sequence from index 1, yet yields two U+FFFD.
  struct {
    std::string bytes;
    const char* error;  // "" when valid
    std::string repaired;
  } rows[] = {
      {"plain é 😀", "", "plain é 😀"},
      {"ab\xff", "invalid utf-8 sequence of 1 bytes from index 2", "ab" + r},
      {"a\xc3", "incomplete utf-8 byte sequence from index 1", "a" + r},
      {"a\xe2\x82", "incomplete utf-8 byte sequence from index 1", "a" + r + r},
      {"a\xe2\x82x", "invalid utf-8 sequence of 2 bytes from index 1", "a" + r + r + "x"},
      {"\xf0\x9f\x98x", "invalid utf-8 sequence of 3 bytes from index 0", r + r + r + "x"},
      {"\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 0", r + r + r},  // surrogate
      {"\xc0\xaf", "invalid utf-8 sequence of 1 bytes from index 0", r + r},          // overlong
      {"\xf4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0", r + r + r + r},
      {"\xe2\x82\xac\xff\xe2\x82\xac", "invalid utf-8 sequence of 1 bytes from index 3", "€" + r + "€"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(utf8_error(row.bytes).value_or(""), row.error) << row.bytes;
    EXPECT_EQ(is_valid_utf8(row.bytes), *row.error == '\0') << row.bytes;
    EXPECT_EQ(sanitize_utf8(row.bytes), row.repaired) << row.bytes;
  }
}

TEST(Utf8, CodePointsOfValidText) {
  const std::string s = "aé€😀";
  std::vector<char32_t> got;
  // next_code_point moves i itself, by 1, 2, 3 and 4 bytes here, so the loop has no step of its
  // own.
  for (std::size_t i = 0; i < s.size();) got.push_back(next_code_point(s, i));
  EXPECT_EQ(got, (std::vector<char32_t>{0x61, 0xE9, 0x20AC, 0x1F600}));
  EXPECT_EQ(count_code_points(s), 4u);
  EXPECT_EQ(count_code_points(""), 0u);
}
