/*
 * Trims, splits, shortens and lower-cases text held as UTF-8 bytes. Trimming asks space_at for the
 * byte length of a space, so a multi-byte space goes whole or not at all, and splitting trims
 * every piece. Shortening finds each copy of an input inside a message and puts its quoted prefix
 * there.
 */
#include "util/text.hpp"

#include <cctype>
#include <cstring>

namespace vx {

namespace {
// Length of a white-space code point at s[i] (0 when none).
std::size_t space_at(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  auto rest = s.substr(i);
  for (std::string_view sp : {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
                              "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"}) {
    if (rest.substr(0, sp.size()) == sp) return sp.size();
  }
  // U+2000 to U+200A share their first two bytes and differ only in the third, 0x80 to 0x8A.
  if (rest.size() >= 3 && rest[0] == '\xE2' && rest[1] == '\x80' &&
      static_cast<unsigned char>(rest[2]) >= 0x80 && static_cast<unsigned char>(rest[2]) <= 0x8A)
    return 3;
  return 0;
}
}  // namespace

std::string trim(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size()) {
    std::size_t n = space_at(s, b);
    if (!n) break;
    b += n;
  }
  std::size_t e = s.size();
  while (e > b) {
    // Walk back to the start of the last code point.
    std::size_t k = e - 1;
    while (k > b && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    // The view ends at e, so bytes already trimmed cannot complete a space.
    std::size_t n = space_at(s.substr(0, e), k);
    // The space must reach exactly to e: in " \x80" the walk back lands on the blank, whose length
    // of 1 leaves the stray byte over, so nothing is cut.
    if (!n || k + n != e) break;
    e = k;
  }
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> split_trimmed(std::string_view s, char sep) {
  std::vector<std::string> out;
  for (std::size_t start = 0;;) {
    auto cut = s.find(sep, start);
    out.push_back(
        trim(s.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start)));
    if (cut == std::string_view::npos) return out;
    // After a final separator start equals the size, which substr allows, so "a," gives "a" and
    // "".
    start = cut + 1;
  }
}

std::string quoted_prefix(std::string_view s) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A character starts at every byte but a UTF-8 continuation byte.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    // The cut comes at the start of character 101, so no character is split and a text of exactly
    // 100 comes back whole.
    if (chars++ == kQuotedChars) return std::string(s.substr(0, i)) + "\u2026";
  }
  return std::string(s);
}

std::string shorten_quotes(std::string text, std::string_view input) {
  // At most 100 bytes are at most 100 characters, so there is nothing to cut. This also keeps out
  // an empty input, which memmem would find at the same place forever.
  if (input.size() <= kQuotedChars || input.size() > text.size()) return text;
  // memmem is linear in both lengths, whatever the texts repeat.
  const char* at = static_cast<const char*>(::memmem(text.data(), text.size(), input.data(), input.size()));
  if (!at) return text;
  const std::string cut = quoted_prefix(input);
  std::string out;
  std::size_t from = 0;
  while (at) {
    std::size_t pos = static_cast<std::size_t>(at - text.data());
    out.append(text, from, pos - from);
    out += cut;
    from = pos + input.size();
    at = static_cast<const char*>(
        ::memmem(text.data() + from, text.size() - from, input.data(), input.size()));
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::string to_lower_ascii(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char above 0x7F may have.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace vx
