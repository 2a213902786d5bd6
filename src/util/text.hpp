#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vx {
// White space removed from both ends (Unicode white space of the ASCII range
// and the common multi-byte spaces are both trimmed).
std::string trim(std::string_view s);
std::string to_lower_ascii(std::string_view s);
// How much of an input an error text quotes.
inline constexpr std::size_t kQuotedChars = 100;
// `s` as an error text quotes it: whole when it is short, else its first
// kQuotedChars characters followed by "…", so a huge argument never comes
// back whole.
std::string quoted_prefix(std::string_view s);
// `text` with every occurrence of `input` longer than kQuotedChars cut to
// quoted_prefix(input): for texts that repeat what they were given.
std::string shorten_quotes(std::string text, std::string_view input);
// The pieces of `s` between `sep`s, each trimmed; empty pieces are kept, so
// a piece's place in the list is its place in the text.
std::vector<std::string> split_trimmed(std::string_view s, char sep);
// The value of one hexadecimal digit, either case; -1 for any other byte.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace vx
