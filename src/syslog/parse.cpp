/*
 * Splits a syslog datagram into its fields, trying the strictest layout first.
 * parse_syslog_datagram cleans the bytes, takes off the priority, then tries RFC 5424, then RFC
 * 3164, and otherwise keeps the whole text as the message. Both layout parsers write to the
 * message only after their last check, so a failed attempt leaves nothing behind for the next. The
 * views they work on point into m.raw, which must therefore stay unchanged once parsing has begun.
 */
#include "syslog/parse.hpp"

#include <array>

#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

std::string_view trim_start(std::string_view s) {
  std::string t = trim(s);
  if (t.empty()) return {};
  // Cut from s, not from the trimmed copy, which dies with this function.
  return s.substr(s.find(t));
}

// Counts leading digits of s from `pos`.
std::size_t digits_at(std::string_view s, std::size_t pos) {
  std::size_t n = 0;
  while (pos + n < s.size() && is_digit(s[pos + n])) ++n;
  return n;
}

std::optional<std::string> nil_or(std::string_view s) {
  if (s.empty() || s == "-") return std::nullopt;
  return std::string(s);
}

bool parse_rfc5424(std::string_view text, SyslogMessage& m) {
  auto sp = text.find(' ');
  if (sp == std::string_view::npos || !all_digits(text.substr(0, sp))) return false;
  std::string_view rest = text.substr(sp + 1);
  // In order: timestamp, host, application name and two fields that are not kept. Each must be
  // followed by a space, so "1 - - - - -" ends too early and is rejected.
  std::array<std::string_view, 5> head;
  for (auto& piece : head) {
    auto cut = rest.find(' ');
    if (cut == std::string_view::npos) return false;
    piece = rest.substr(0, cut);
    rest = rest.substr(cut + 1);
  }
  auto app = nil_or(head[2]);
  rest = trim_start(rest);
  if (!rest.empty() && rest.front() == '-') {
    rest = trim_start(rest.substr(1));
  } else if (!rest.empty() && rest.front() == '[') {
    // An incomplete element is not removed and stays part of the message.
    if (auto after = strip_structured_data(rest)) rest = trim_start(*after);
  }
  m.timestamp = nil_or(head[0]);
  m.host = nil_or(head[1]);
  m.message = app ? trim(*app + ": " + std::string(rest)) : trim(rest);
  return true;
}

bool parse_rfc3164(std::string_view text, SyslogMessage& m) {
  if (text.size() < 4 || text[3] != ' ') return false;
  std::string_view month = text.substr(0, 3);
  bool known = false;
  for (auto name : kMonthNames) known = known || name == month;
  if (!known) return false;
  std::size_t pos = 4;
  // One-digit days are padded with a second space: "Oct  5" is read as day "5", and the timestamp
  // becomes "Oct 5".
  if (pos < text.size() && text[pos] == ' ') ++pos;
  std::size_t day_len = digits_at(text, pos);
  if (!day_len || pos + day_len >= text.size() || text[pos + day_len] != ' ') return false;
  std::string_view day = text.substr(pos, day_len);
  pos += day_len + 1;
  std::size_t time_start = pos;
  for (int group = 0; group < 3; ++group) {
    std::size_t n = digits_at(text, pos);
    if (!n) return false;
    pos += n;
    // The last group needs a space after it, so a text that ends with the time is not accepted.
    char want = group < 2 ? ':' : ' ';
    if (pos >= text.size() || text[pos] != want) return false;
    ++pos;
  }
  std::string_view time = text.substr(time_start, pos - 1 - time_start);
  std::string_view remainder = text.substr(pos);
  // Without a further space the whole remainder is the host and the message is empty. A remainder
  // that starts with a space gives an empty host.
  auto cut = remainder.find(' ');
  m.timestamp = std::string(month) + " " + std::string(day) + " " + std::string(time);
  m.host = std::string(remainder.substr(0, cut));
  m.message = cut == std::string_view::npos ? std::string() : std::string(remainder.substr(cut + 1));
  return true;
}

}  // namespace

std::optional<std::string_view> strip_structured_data(std::string_view rest) {
  std::size_t i = 0;
  if (rest.empty() || rest[0] != '[') return std::nullopt;
  // Elements may follow each other directly, as in "[a][b]". One that never closes makes the whole
  // result nullopt, even after complete ones.
  while (i < rest.size() && rest[i] == '[') {
    bool quoted = false, closed = false;
    for (++i; i < rest.size(); ++i) {
      char c = rest[i];
      if (quoted && c == '\\') {
        // Together with the loop's own step this passes over the escaped character, so \" does not
        // end the value.
        ++i;  // escaped '"', '\' or ']'
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ']' && !quoted) {
        closed = true;
        ++i;
        break;
      }
    }
    if (!closed) return std::nullopt;
  }
  return rest.substr(i);
}

SyslogMessage parse_syslog_datagram(std::string_view bytes) {
  SyslogMessage m;
  m.raw = sanitize_utf8(bytes);
  while (!m.raw.empty() && (m.raw.back() == '\r' || m.raw.back() == '\n' || m.raw.back() == '\0'))
    m.raw.pop_back();
  std::string_view text = m.raw;

  auto close = text.find('>');
  // A '>' at index 2 to 4 means one to three digits between the brackets.
  if (!text.empty() && text[0] == '<' && close >= 2 && close <= 4 && close != std::string_view::npos &&
      all_digits(text.substr(1, close - 1))) {
    int pri = 0;
    for (char c : text.substr(1, close - 1)) pri = pri * 10 + (c - '0');
    // The priority is facility * 8 + severity: 165 gives 20 and 5. From 192 up both stay unset and
    // the "<192>" remains in the text.
    if (pri < 192) {
      m.facility = pri / 8;
      m.severity = pri % 8;
      text = text.substr(close + 1);
    }
  }
  // RFC 5424 is tried only after a valid priority; RFC 3164 does without one.
  if (m.facility && parse_rfc5424(text, m)) return m;
  if (parse_rfc3164(text, m)) return m;
  m.timestamp.reset();
  m.host.reset();
  m.message = std::string(text);
  return m;
}

}  // namespace vx
