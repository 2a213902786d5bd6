#pragma once
// The program's one HTTPS client: a GET over TLS 1.2 or later with the
// peer's certificate and name always checked, https only (redirects too),
// the body bounded and the time limited by the caller.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "util/deadline.hpp"
#include "util/result.hpp"

namespace vx {

// Redirects one GET follows at most.
inline constexpr int kMaxHttpsRedirects = 3;

// How long each phase of an exchange took; none for a phase it did not
// get through.
struct HttpsPhases {
  std::optional<double> lookup_ms;
  std::optional<double> connect_ms;     // after the lookup
  std::optional<double> tls_ms;         // the handshake
  std::optional<double> first_byte_ms;  // from the request sent to the answer's first byte
};

struct HttpsRequest {
  std::string url;                     // https:// only
  std::string ca_file;                 // extra trust anchors (tests); empty for the system's
  std::uint64_t max_bytes = 0;         // the body's bound
  const Deadline* deadline = nullptr;  // the whole exchange; none: only the stall limit
  std::vector<std::string> headers;    // "Name: value"
  bool follow_redirects = true;        // false: a redirect comes back with its location
  long port = 0;                       // every connection goes here; 0: the URL's
  std::FILE* file = nullptr;           // the body goes here instead of into `body`
  long connect_ms = 0;                 // lookup, connect and handshake end within this; 0: 30 s
  HttpsPhases* phases = nullptr;       // filled as far as the exchange got, failed or not
  std::string area = "https";          // the asking tool, for its share of the lookup threads
};

struct HttpsResponse {
  long status = 0;
  std::string body;      // empty when written to a file
  std::string location;  // of a redirect not followed
  std::uint64_t received = 0;
};

// The kind of an https_get Error; its code is the errno of a failed connect
// or write, else 0, and its text the transport's own words.
enum class HttpsFailure {
  Setup = 1,         // the client could not be made or an option was refused
  NotHttps,          // the URL is not an https one
  TooLarge,          // the body is over max_bytes
  TimedOut,          // the deadline, the connect limit or the stall limit passed
  Connect,           // the host could not be reached, or the resolver knows no such name
  Write,             // writing the file failed
  Transfer,          // anything else: TLS, protocol
  CertificateStore,  // the trust anchors' file is missing or unreadable
  Lookup,            // the name was still being looked up at the limit: "Could not resolve <host> within N s"
  Redirect,          // a redirect refused: to a URL that is not https, or one hop too many
};

inline HttpsFailure https_failure(const Error& e) { return static_cast<HttpsFailure>(e.kind); }

// One GET; the response whatever its status, or why there is none. Each
// hop connects through util/tcp.hpp (the lookup and every address within
// the connect limit and the deadline) and libcurl takes the connected
// socket, the URL keeping its name for the Host header, SNI and the
// certificate check. A proxy from the environment is left to libcurl.
Result<HttpsResponse> https_get(const HttpsRequest& request);

// Where a redirect from `from` with `location` leads: the location resolved
// against `from` as the web reads it (a relative one included), or the
// refusal (kind Redirect) of anything but an https URL.
Result<std::string> https_redirect_target(const std::string& from, const std::string& location);

}  // namespace vx
