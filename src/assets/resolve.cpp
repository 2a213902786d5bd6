/*
 * Turns a request path into a response with body, MIME type and, for HTML, a content-security
 * policy. resolve_asset normalizes the path, tries the candidate keys in order and takes the first
 * that the table can decompress. The last candidate is the index page, so an unknown path still
 * gets the application. The type and the policy follow from the key served, not from the path
 * asked for.
 */
#include "assets/resolve.hpp"

#include <array>

#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx::assets {

namespace {

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Two characters must follow the percent sign: "a%2" keeps its "%2" as written, while "%C3"
    // becomes 12 * 16 + 3 = 195.
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string normalize_request_path(std::string_view path) {
  // The cut comes before decoding, so an encoded "%3F" stays part of the name instead of starting
  // a query.
  if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // Repair has to follow decoding, since "%ff" is plain ASCII until it is decoded into an invalid
  // byte.
  std::string decoded = sanitize_utf8(percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::vector<std::string> candidate_keys(const std::string& p) {
  return {"/" + p, "/" + p + ".html", "/" + p + "/index.html", "/index.html"};
}

std::string mime_type_for(std::string_view key, std::string_view body) {
  static const std::array<std::pair<std::string_view, std::string_view>, 16> by_ext{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".woff2", "application/font-woff"},
      {".woff", "application/font-woff"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
  }};
  for (const auto& [ext, type] : by_ext)
    if (ends_with(key, ext)) return std::string(type);
  // substr clamps to the body's length, so a body shorter than the signature just fails to match.
  auto starts = [&](std::string_view sig) { return body.substr(0, sig.size()) == sig; };
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("\xff\xd8\xff")) return "image/jpeg";
  if (starts("GIF8")) return "image/gif";
  if (starts("wOF2") || starts("wOFF")) return "application/font-woff";
  if (starts("<!DOCTYPE html") || starts("<!doctype html") || starts("<html")) return "text/html";
  return "application/octet-stream";
}

std::string extend_script_src(std::string_view policy, const std::vector<std::string>& sources) {
  std::string out(policy);
  const std::string directive = "script-src";
  std::size_t pos = 0;
  // The directive starts the text or follows "; ".
  while ((pos = out.find(directive, pos)) != std::string::npos) {
    bool at_start = pos == 0 || (pos >= 2 && out.compare(pos - 2, 2, "; ") == 0);
    // The next character must end the name, so "script-src-elem" is passed over.
    bool whole = pos + directive.size() == out.size() || out[pos + directive.size()] == ' ';
    if (at_start && whole) break;
    pos += directive.size();
  }
  if (pos == std::string::npos) return out;
  // The sources go in before the directive's semicolon: "script-src 'self'; x" with 'h' gives
  // "script-src 'self' 'h'; x".
  std::size_t end = out.find(';', pos);
  if (end == std::string::npos) end = out.size();
  std::string extra;
  for (const auto& s : sources) extra += " " + s;
  out.insert(end, extra);
  return out;
}

AssetResponse resolve_asset(const AssetTable& table, std::string_view path,
                            std::string_view production_policy) {
  std::string normalized = normalize_request_path(path);
  for (const auto& key : candidate_keys(normalized)) {
    auto body = table.get(key);
    // An entry that fails to decompress is skipped like a missing one, and the next key is tried.
    if (!body) continue;
    AssetResponse r;
    r.key = key;
    // The type must be chosen before the body is moved out below, because it may depend on the
    // content.
    r.mime = mime_type_for(key, *body);
    if (ends_with(key, ".html")) r.csp = extend_script_src(production_policy, table.policy_sources(key));
    r.body = std::move(*body);
    return r;
  }
  AssetResponse r;
  r.status = 500;
  r.mime = "text/plain";
  r.body = "asset table holds no index.html";
  return r;
}

}  // namespace vx::assets
