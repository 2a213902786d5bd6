#pragma once
// The little HTTP/1.1 the browser test host needs: one request per
// connection, a head of at most 64 KiB, a body by Content-Length.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vx::webhost {

struct Request {
  std::string method;
  std::string target;                          // path and query as sent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// Parses the head ("GET / HTTP/1.1\r\nHost: ...\r\n\r\n" without the body).
std::optional<Request> parse_head(std::string_view head);

// The value of `name` in the query of `target`, percent-decoded.
std::string query_param(std::string_view target, std::string_view name);

// Adds the no-framing policy unless `extra` carries a policy of its own.
std::string response_head(int status, std::string_view content_type, std::size_t length,
                          const std::map<std::string, std::string>& extra = {});

bool constant_time_equal(std::string_view a, std::string_view b);

// Sent on every answer (added to a page's own policy): no page may frame ours.
inline constexpr std::string_view kNoFraming = "frame-ancestors 'none'";

// True without an Origin header (not a browser page) or for our own origin.
bool origin_allowed(std::string_view origin, unsigned short port);

}  // namespace vx::webhost
