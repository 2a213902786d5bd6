// One HTTPS GET, its redirects followed by the HTTPS client: each hop
// counted, https only, the certificate and name checked.
#include <fmt/format.h>

#include "util/https.hpp"
#include "util/json.hpp"
#include "util/os_error.hpp"
#include "util/tcp.hpp"
#include "util/utf8.hpp"
#include "whois/whois.hpp"

namespace vx {

std::string encode_path_segment(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~' || c == ':';
    if (keep)
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

std::string rdap_text(const std::string& body) {
  // A reply that is not JSON, nests deeper than any call or names a member
  // twice is shown as it came.
  auto parsed = parse_json(body);
  if (!parsed || !parsed->duplicate_keys.empty()) return body;
  try {
    // nlohmann's plain json keeps object members sorted by key, byte order.
    nlohmann::json sorted(parsed->value);
    return sorted.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return body;
  }
}

Result<std::string> rdap_https_get(const WhoisSettings& s, const std::string& host, const std::string& path,
                                   const Deadline& deadline) {
  const Error late{"The RDAP server did not answer within " + deadline.limit_text()};
  if (deadline.passed()) return late;
  // Nothing but a plain host name may reach the URL.
  for (char c : host)
    if (c == '@' || c == '/' || c == '?' || c == '#' || c == '\\' || static_cast<unsigned char>(c) <= 0x20)
      return Error{fmt::format("invalid host in redirect: {}", host)};
  for (char c : path)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return Error{"invalid path in redirect"};
  HttpsRequest request;
  request.url = "https://" + host + path;
  request.ca_file = s.ca_file;
  request.max_bytes = kMaxResponseBytes;
  request.deadline = &deadline;
  request.headers = {"Accept: application/rdap+json, application/json", "Connection: close"};
  request.follow_redirects = true;
  request.area = "whois";
  auto result = https_get(request);
  if (!result.ok()) {
    const Error& e = result.error();
    switch (https_failure(e)) {
      case HttpsFailure::TooLarge:
        return Error{fmt::format("response larger than {} bytes", kMaxResponseBytes)};
      case HttpsFailure::TimedOut:
        return late;
      case HttpsFailure::Lookup:
        return Error{e.text, kLookupTimedOut};
      case HttpsFailure::Connect:
        return Error{fmt::format("connect {}:443: {}", host, e.code ? os_error_text(e.code) : e.text),
                     e.code};
      default:
        return Error{e.text, e.code};
    }
  }
  long status = result.value().status;
  if (status == 404) return Error{"not found (404)"};
  if (status >= 200 && status <= 299) return sanitize_utf8(result.value().body);
  return Error{fmt::format("HTTP {}", status)};
}

}  // namespace vx
