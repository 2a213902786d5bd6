/*
 * Checks an event's name, turns its payload into JSON text and hands both to the App. String and
 * empty events go through emit_event_value as JSON values; a batch skips that step, its payloads
 * being text already. A bad name is refused before anything is serialized or delivered.
 */
#include "core/events.hpp"

#include <clocale>
#include <cwctype>

#include <locale.h>

#include "util/utf8.hpp"

namespace vx {

namespace {
bool unicode_alnum(char32_t cp) {
  // Made once and kept, so the answer does not hang on the process's global locale. If it cannot
  // be made, names with non-ASCII letters are refused.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (!loc) return false;
  return iswalnum_l(static_cast<wint_t>(cp), loc) != 0;
}
}  // namespace

bool is_valid_event_name(std::string_view s) {
  if (!is_valid_utf8(s)) return false;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = next_code_point(s, i);
    if (cp < 0x80) {
      if (!(std::isalnum(static_cast<int>(cp)) || cp == '-' || cp == '/' || cp == ':' || cp == '_'))
        return false;
    } else if (!unicode_alnum(cp)) {
      return false;
    }
  }
  return true;
}

Result<void> emit_event_value(const App& app, std::string_view name, const Json& payload) {
  if (!is_valid_event_name(name)) return Error{kInvalidEventName};
  std::string text = dump_json(payload);
  if (!const_cast<App&>(app).deliver_event(std::string(name), text)) return Error{"event delivery failed"};
  return {};
}

Result<void> emit_event_batch(const App& app, std::string_view name,
                              const std::vector<std::string>& payloads) {
  if (!is_valid_event_name(name)) return Error{kInvalidEventName};
  if (!const_cast<App&>(app).deliver_events(std::string(name), payloads))
    return Error{"event delivery failed"};
  return {};
}

Result<void> emit_string_event(const App& app, std::string_view name, std::string_view text) {
  return emit_event_value(app, name, Json(std::string(text)));
}

Result<void> emit_empty_event(const App& app, std::string_view name) {
  return emit_event_value(app, name, Json(nullptr));
}

}  // namespace vx
