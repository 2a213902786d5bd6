#include "util/json.hpp"

#include <vector>

namespace vx {

std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

namespace {
std::string escape_pointer_token(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}
}  // namespace

std::optional<ParsedJson> parse_json(std::string_view text, std::string* error) {
  ParsedJson out;
  // One frame per open container: its member name (objects) or next index
  // (arrays) and the keys seen so far. Pointers are only built for a
  // duplicate, so time and memory stay linear in the text.
  struct Frame {
    bool is_object;
    std::set<std::string> keys;
    std::size_t index = 0;
    std::string pending_key;
  };
  struct Refused {
    std::string why;
  };
  std::vector<Frame> stack;
  // Bytes of duplicate pointers kept; past the text's own size the input is
  // a flood of repeats, not a call.
  std::size_t duplicate_bytes = 0;
  auto pointer_to = [&](const std::string& key) {
    std::string p;
    for (std::size_t i = 0; i + 1 < stack.size(); ++i) {
      const Frame& f = stack[i];
      p += '/';
      // The array index was already advanced past the open child.
      p += f.is_object ? escape_pointer_token(f.pending_key) : std::to_string(f.index - 1);
    }
    return p + "/" + escape_pointer_token(key);
  };
  auto cb = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) -> bool {
    using E = Json::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start:
        if (stack.size() >= kMaxJsonDepth)
          throw Refused{"JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
        if (!stack.empty() && !stack.back().is_object) stack.back().index++;
        stack.push_back(Frame{event == E::object_start, {}, 0, {}});
        break;
      case E::object_end:
      case E::array_end:
        if (!stack.empty()) stack.pop_back();
        break;
      case E::key: {
        Frame& f = stack.back();
        f.pending_key = parsed.get<std::string>();
        if (!f.keys.insert(f.pending_key).second) {
          std::string p = pointer_to(f.pending_key);
          duplicate_bytes += p.size();
          if (duplicate_bytes > text.size()) throw Refused{"JSON repeats too many object keys"};
          out.duplicate_keys.insert(std::move(p));
        }
        break;
      }
      case E::value:
        if (!stack.empty() && !stack.back().is_object) stack.back().index++;
        break;
    }
    return true;
  };
  try {
    out.value = Json::parse(text.begin(), text.end(), cb, true, false);
  } catch (const Json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  } catch (const Refused& r) {
    if (error) *error = r.why;
    return std::nullopt;
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; continue; }
    std::size_t len;
    unsigned cp;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string sanitize_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len && i + len <= n && is_valid_utf8(s.substr(i, len))) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace vx
