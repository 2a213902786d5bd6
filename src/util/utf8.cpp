#include "util/utf8.hpp"

#include <fmt/format.h>

namespace vx {

namespace {

// The first sequence that is not UTF-8: where it starts, how many of its
// bytes were valid, and whether the text ended inside it.
struct Utf8Fault {
  std::size_t at;
  std::size_t valid;
  bool incomplete;
};

std::optional<Utf8Fault> first_fault(std::string_view s) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char b = at(i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t width = (b >= 0xC2 && b <= 0xDF)   ? 2
                        : (b >= 0xE0 && b <= 0xEF) ? 3
                        : (b >= 0xF0 && b <= 0xF4) ? 4
                                                   : 0;
    if (width == 0) return Utf8Fault{i, 1, false};
    // The second byte's allowed range excludes overlong forms, surrogates
    // and values past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
    if (i + 1 >= s.size()) return Utf8Fault{i, 1, true};
    if (at(i + 1) < lo || at(i + 1) > hi) return Utf8Fault{i, 1, false};
    for (std::size_t k = 2; k < width; ++k) {
      if (i + k >= s.size()) return Utf8Fault{i, k, true};
      if ((at(i + k) & 0xC0) != 0x80) return Utf8Fault{i, k, false};
    }
    i += width;
  }
  return std::nullopt;
}

}  // namespace

bool is_valid_utf8(std::string_view s) { return !first_fault(s); }

std::string sanitize_utf8(std::string_view s) {
  auto fault = first_fault(s);
  if (!fault) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  // Each byte that cannot start a valid sequence becomes one U+FFFD.
  while (fault) {
    out.append(s.substr(0, fault->at));
    out += "\xEF\xBF\xBD";
    s.remove_prefix(fault->at + 1);
    fault = first_fault(s);
  }
  out.append(s);
  return out;
}

std::optional<std::string> utf8_error(std::string_view s) {
  auto fault = first_fault(s);
  if (!fault) return std::nullopt;
  if (fault->incomplete) return fmt::format("incomplete utf-8 byte sequence from index {}", fault->at);
  return fmt::format("invalid utf-8 sequence of {} bytes from index {}", fault->valid, fault->at);
}

char32_t next_code_point(std::string_view s, std::size_t& at) {
  unsigned char c = static_cast<unsigned char>(s[at]);
  std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
  char32_t cp = len == 1 ? c : c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
  at += len;
  return cp;
}

std::size_t count_code_points(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace vx
