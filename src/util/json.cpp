#include "util/json.hpp"

#include <new>
#include <unordered_map>
#include <vector>

#include "util/text.hpp"

namespace vx {

std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

namespace {
std::string escape_pointer_token(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}
}  // namespace

namespace {

// Builds the value from the parser's events. Object members go straight to
// the back of the member list with an index per object for repeats, so a
// wide object costs no search per member; JSON pointers are only built for
// a repeated member. Time and memory stay linear in the text.
class Builder {
 public:
  explicit Builder(std::size_t text_size) : duplicate_budget_(text_size) {}

  Json root;
  std::set<std::string> duplicates;
  std::string error;

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return put(Json(v)); }
  bool string(std::string& v) { return put(Json(std::move(v))); }
  bool binary(Json::binary_t&) { return put(Json(nullptr)); }  // JSON text has none

  bool start_object(std::size_t) { return open(Json::object(), true); }
  bool start_array(std::size_t) { return open(Json::array(), false); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& k) {
    Frame& f = stack_.back();
    f.pending_key = std::move(k);
    return true;
  }

  bool parse_error(std::size_t, const std::string& last_token, const nlohmann::detail::exception& ex) {
    // The message quotes the token where the reader stopped, which can be
    // most of the text.
    error = shorten_quotes(ex.what(), last_token);
    return false;
  }

 private:
  struct Frame {
    Json* node;
    bool is_object;
    std::unordered_map<std::string, std::size_t> members;  // name -> position
    std::size_t index = 0;                                 // arrays: elements so far
    std::string pending_key;
  };

  bool open(Json container, bool is_object) {
    if (stack_.size() >= kMaxJsonDepth) {
      error = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    Json* node = place(std::move(container));
    if (!node) return false;
    stack_.push_back(Frame{node, is_object, {}, 0, {}});
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  bool put(Json v) { return place(std::move(v)) != nullptr; }

  // Stores v where the parser stands; the stored value, or null on refusal.
  Json* place(Json v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Frame& f = stack_.back();
    if (!f.is_object) {
      auto& arr = f.node->get_ref<Json::array_t&>();
      arr.push_back(std::move(v));
      ++f.index;
      return &arr.back();
    }
    auto& members = static_cast<Json::object_t::Container&>(f.node->get_ref<Json::object_t&>());
    auto [it, fresh] = f.members.try_emplace(f.pending_key, members.size());
    if (fresh) {
      members.emplace_back(f.pending_key, std::move(v));
      return &members.back().second;
    }
    // A repeated member keeps its place and takes the last value.
    std::string p = pointer_to(f.pending_key);
    if (p.size() > duplicate_budget_) {
      error = "JSON repeats too many object keys";
      return nullptr;
    }
    duplicate_budget_ -= p.size();
    // Repeats found inside the value being replaced name members that are gone.
    std::string inside = p + '/';
    duplicates.erase(duplicates.lower_bound(inside), duplicates.lower_bound(p + char('/' + 1)));
    duplicates.insert(std::move(p));
    Json& slot = members[it->second].second;
    slot = std::move(v);
    return &slot;
  }

  std::string pointer_to(const std::string& key) const {
    std::string p;
    for (std::size_t i = 0; i + 1 < stack_.size(); ++i) {
      const Frame& f = stack_[i];
      p += '/';
      // An array's open child is its last element.
      p += f.is_object ? escape_pointer_token(f.pending_key) : std::to_string(f.index - 1);
    }
    return p + "/" + escape_pointer_token(key);
  }

  std::vector<Frame> stack_;
  // Bytes of duplicate pointers still allowed; past the text's own size the
  // input is a flood of repeats, not a call.
  std::size_t duplicate_budget_;
};

}  // namespace

Result<ParsedJson> parse_json(std::string_view text) {
  Builder b(text.size());
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &b);
  } catch (const Json::exception& e) {
    b.error = e.what();
  } catch (const std::bad_alloc&) {
    b.error = "JSON too large";
  }
  if (!ok) return Error{b.error.empty() ? "not JSON" : std::move(b.error)};
  return ParsedJson{std::move(b.root), std::move(b.duplicates)};
}

}  // namespace vx
