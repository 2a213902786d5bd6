// A single HTTPS GET per hop, redirects followed by hand so that every hop
// is counted and stays on HTTPS with the certificate and name checked.
#include <curl/curl.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>

#include "util/json.hpp"
#include "util/os_error.hpp"
#include "util/test_settings.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"
#include "whois/whois.hpp"

namespace vx {

namespace {

struct Exchange {
  std::string body;
  std::string location;
  bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  std::size_t len = size * n;
  if (ex->body.size() + len > kMaxResponseBytes) {
    ex->too_large = true;
    return 0;
  }
  ex->body.append(data, len);
  return len;
}

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  std::string line(data, size * n);
  auto colon = line.find(':');
  if (colon != std::string::npos && to_lower_ascii(trim(line.substr(0, colon))) == "location" &&
      ex->location.empty())
    ex->location = trim(line.substr(colon + 1));
  return size * n;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string test_or(TestSetting s, const char* fallback) {
  auto v = test_setting(s);
  return v && !v->empty() ? *v : fallback;
}

}  // namespace

WhoisSettings WhoisSettings::current() {
  return WhoisSettings{test_or(TestSetting::RdapHost, "rdap.org"),
                       test_or(TestSetting::WhoisIanaHost, "whois.iana.org"),
                       test_or(TestSetting::RdapCaFile, "")};
}

std::optional<RedirectTarget> redirect_target(const std::string& location) {
  std::string rest = location;
  if (rest.rfind("https://", 0) == 0)
    rest = rest.substr(8);
  else if (rest.rfind("http://", 0) == 0)
    rest = rest.substr(7);
  auto slash = rest.find('/');
  RedirectTarget t;
  t.host = slash == std::string::npos ? rest : rest.substr(0, slash);
  t.path = slash == std::string::npos ? "/" : "/" + rest.substr(slash + 1);
  if (t.host.empty()) return std::nullopt;
  return t;
}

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
  // nlohmann's plain json keeps object members sorted by key, byte order.
  // Its writer recurses, so a reply nested deeper than any call is shown as
  // it came.
  struct TooDeep {};
  auto depth_check = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    using E = nlohmann::json::parse_event_t;
    if ((event == E::object_start || event == E::array_start) && depth >= static_cast<int>(kMaxJsonDepth))
      throw TooDeep{};
    return true;
  };
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(body, depth_check, false);
  } catch (const TooDeep&) {
    return body;
  }
  if (parsed.is_discarded()) return body;
  try {
    return parsed.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return body;
  }
}

Fetch rdap_https_get(const WhoisSettings& s, const std::string& host, const std::string& path,
                     const Deadline& deadline, int hops) {
  if (hops > 3) return {false, "too many redirects"};
  const Fetch late{false, "The RDAP server did not answer within " + deadline.limit_text()};
  if (deadline.passed()) return late;
  global_init();
  CURL* curl = curl_easy_init();
  if (!curl) return {false, "could not create an HTTPS client"};
  // Hosts come from redirects too: nothing but a plain host name may reach the URL.
  for (char c : host)
    if (c == '@' || c == '/' || c == '?' || c == '#' || c == '\\' || static_cast<unsigned char>(c) <= 0x20)
      return {false, fmt::format("invalid host in redirect: {}", host)};
  for (char c : path)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return {false, "invalid path in redirect"};
  Exchange ex;
  char errbuf[CURL_ERROR_SIZE] = {};
  std::string url = "https://" + host + path;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: application/rdap+json, application/json");
  headers = curl_slist_append(headers, "Connection: close");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_PORT, 443L);  // every hop, whatever a redirect names
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!s.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, s.ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Vextorin");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // What is left of the one limit covers this hop whole: connect, handshake, reply.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(deadline.left_ms())));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
  CURLcode rc = curl_easy_perform(curl);
  long status = 0, os_errno = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_errno);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);

  if (rc != CURLE_OK) {
    if (ex.too_large) return {false, fmt::format("response larger than {} bytes", kMaxResponseBytes)};
    if (rc == CURLE_OPERATION_TIMEDOUT) return late;
    std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    if (rc == CURLE_COULDNT_CONNECT && os_errno) detail = os_error_text(static_cast<int>(os_errno));
    if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST)
      return {false, fmt::format("connect {}:443: {}", host, detail)};
    return {false, detail};
  }
  if (status >= 300 && status <= 399) {
    if (ex.location.empty()) return {false, fmt::format("HTTP {}", status)};
    auto next = redirect_target(ex.location);
    if (!next) return {false, "redirect missing host"};
    return rdap_https_get(s, next->host, next->path, deadline, hops + 1);
  }
  if (status == 404) return {false, "not found (404)"};
  if (status >= 200 && status <= 299) return {true, sanitize_utf8(ex.body)};
  return {false, fmt::format("HTTP {}", status)};
}

}  // namespace vx
