#pragma once
// JSON as the whole program uses it: key order kept, invalid UTF-8 replaced
// on output, duplicate keys detected on input.
#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vx {

using Json = nlohmann::ordered_json;

// Compact JSON text; bytes that are not UTF-8 become U+FFFD instead of throwing.
std::string dump_json(const Json& value);

struct ParsedJson {
  Json value;
  // JSON pointers ("/options/host") of object members that appeared twice.
  std::set<std::string> duplicate_keys;
};

// Containers open at once that parse_json accepts; calls and stored files
// are a few levels deep.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses text; fails when it is not JSON or nests deeper than kMaxJsonDepth.
Result<ParsedJson> parse_json(std::string_view text);

}  // namespace vx
