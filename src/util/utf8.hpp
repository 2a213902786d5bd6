#pragma once
// Checking and repairing UTF-8 in text that came from children and peers.
#include <optional>
#include <string>
#include <string_view>

namespace vx {

bool is_valid_utf8(std::string_view bytes);
// Text with invalid UTF-8 sequences replaced by U+FFFD.
std::string sanitize_utf8(std::string_view bytes);
// Why `bytes` is not UTF-8 ("invalid utf-8 sequence of n bytes from index i"
// or "incomplete utf-8 byte sequence from index i"); nullopt when it is.
std::optional<std::string> utf8_error(std::string_view bytes);

// The code point of valid UTF-8 text at `at`; `at` moves past it.
char32_t next_code_point(std::string_view valid, std::size_t& at);
// Code points of valid UTF-8 text (of other text: the bytes that do not
// continue a sequence).
std::size_t count_code_points(std::string_view text);

}  // namespace vx
