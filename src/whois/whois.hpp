#pragma once
// Registration data: RDAP over HTTPS first, classic WHOIS for domains.
#include <chrono>
#include <cstddef>
#include <string>

#include "util/deadline.hpp"
#include "util/result.hpp"

namespace vx {

class Catalogue;
void register_whois_commands(Catalogue& c);

// The tool's endpoints, an application setting; a test build may point them
// at test hosts (util/test_settings.hpp).
struct WhoisSettings {
  std::string rdap_host = "rdap.org";
  std::string iana_whois = "whois.iana.org";
  std::string ca_file;  // extra trust anchors, empty for the system's
};

inline constexpr std::size_t kMaxResponseBytes = 8 * 1024 * 1024;
// An address's lookup: RDAP alone, redirects included.
inline constexpr std::chrono::milliseconds kRdapLimit{15000};
// A domain's lookup as a whole, RDAP and the WHOIS fallback with its
// referral together; RDAP may use at most the first part of it, so the
// fallback always has time left.
inline constexpr std::chrono::milliseconds kDomainLookupLimit{20000};
inline constexpr std::chrono::milliseconds kDomainRdapLimit{10000};

// Percent-encodes a query for use as one path segment.
std::string encode_path_segment(const std::string& s);
// The referral server named by an IANA reply, or empty.
std::string whois_referral(const std::string& reply);
// RDAP JSON with members sorted by key, indented by two; the body when not JSON.
std::string rdap_text(const std::string& body);

// The reply's text, or why there is none; both fail with a plain "did not
// answer within" text once `deadline` passes. Redirects are followed (see
// util/https.hpp), at most kMaxHttpsRedirects of them.
Result<std::string> rdap_https_get(const WhoisSettings& s, const std::string& host, const std::string& path,
                                   const Deadline& deadline);
Result<std::string> whois_tcp_query(const std::string& server, const std::string& query,
                                    const Deadline& deadline);

}  // namespace vx
