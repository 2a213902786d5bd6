#include "core/events.hpp"

#include <clocale>
#include <cwctype>

#include <locale.h>

namespace vx {

namespace {
bool unicode_alnum(char32_t cp) {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (!loc) return false;
  return iswalnum_l(static_cast<wint_t>(cp), loc) != 0;
}
}  // namespace

bool is_valid_event_name(std::string_view s) {
  if (!is_valid_utf8(s)) return false;
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
      ++i;
      continue;
    }
    std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (!unicode_alnum(cp)) return false;
    i += len;
  }
  return true;
}

bool emit_event_value(const App& app, std::string_view name, const Json& payload, std::string* error) {
  if (!is_valid_event_name(name)) {
    if (error) *error = kInvalidEventName;
    return false;
  }
  std::string text = dump_json(payload);
  bool ok = const_cast<App&>(app).deliver_event(std::string(name), text);
  if (!ok && error) *error = "event delivery failed";
  return ok;
}

bool emit_event_batch(const App& app, std::string_view name, const std::vector<std::string>& payloads,
                      std::string* error) {
  if (!is_valid_event_name(name)) {
    if (error) *error = kInvalidEventName;
    return false;
  }
  bool ok = const_cast<App&>(app).deliver_events(std::string(name), payloads);
  if (!ok && error) *error = "event delivery failed";
  return ok;
}

bool emit_string_event(const App& app, std::string_view name, std::string_view text, std::string* error) {
  return emit_event_value(app, name, Json(std::string(text)), error);
}

bool emit_empty_event(const App& app, std::string_view name, std::string* error) {
  return emit_event_value(app, name, Json(nullptr), error);
}

}  // namespace vx
