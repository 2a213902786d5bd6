#include "util/https.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "util/os_error.hpp"
#include "util/tcp.hpp"
#include "util/text.hpp"

namespace vx {

namespace {

// A connection must be made within this, and a transfer that moves no byte
// for this long ends, whatever the deadline leaves.
constexpr long kConnectSeconds = 30;
constexpr long kStallSeconds = 30;

struct Transfer {
  std::uint64_t limit = 0;
  std::FILE* file = nullptr;
  bool follow = false;
  long status = 0;  // of the response whose headers came last
  HttpsResponse response;
  bool over = false;
  int write_error = 0;  // errno at the moment a write failed
  std::chrono::steady_clock::time_point started;
  curl_off_t connected_us = 0;  // when the TLS context was made: the TCP connect is done
  // A redirect about to be followed: its body is nobody's.
  bool skipping_redirect() const {
    return follow && status >= 300 && status <= 399 && !response.location.empty();
  }
};

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t len = size * n;
  if (t->skipping_redirect()) return len;
  if (t->response.received + len > t->limit) {
    t->over = true;
    return 0;
  }
  if (t->file) {
    errno = 0;
    if (std::fwrite(data, 1, len, t->file) != len) {
      t->write_error = errno ? errno : EIO;
      return 0;
    }
  } else {
    t->response.body.append(data, len);
  }
  t->response.received += len;
  return len;
}

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  // Each response (an interim one, a redirect) starts with its status line.
  if (line.starts_with("HTTP/")) {
    auto space = line.find(' ');
    t->status = 0;
    if (space != std::string_view::npos) {
      auto code = line.substr(space + 1, 3);
      if (std::from_chars(code.data(), code.data() + code.size(), t->status).ec != std::errc()) t->status = 0;
    }
    t->response.location.clear();
    return size * n;
  }
  auto colon = line.find(':');
  if (t->response.location.empty() && colon != std::string_view::npos &&
      to_lower_ascii(trim(line.substr(0, colon))) == "location")
    t->response.location = trim(line.substr(colon + 1));
  return size * n;
}

CURLcode on_tls_context(CURL*, void*, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->connected_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t->started)
          .count();
  return CURLE_OK;
}

// libcurl's clocks count from the start and stay 0 for a point the
// exchange never reached; its connect time, too, when the handshake fails.
HttpsPhases phases_of(CURL* curl, const Transfer& t) {
  auto at = [&](CURLINFO info) {
    curl_off_t us = 0;
    return curl_easy_getinfo(curl, info, &us) == CURLE_OK ? us : 0;
  };
  curl_off_t looked_up = at(CURLINFO_NAMELOOKUP_TIME_T), connected = at(CURLINFO_CONNECT_TIME_T),
             secured = at(CURLINFO_APPCONNECT_TIME_T), sent = at(CURLINFO_PRETRANSFER_TIME_T),
             answered = at(CURLINFO_STARTTRANSFER_TIME_T);
  auto ms = [](curl_off_t from, curl_off_t to) -> std::optional<double> {
    if (to <= 0) return std::nullopt;
    return static_cast<double>(to - from) / 1000.0;
  };
  if (connected <= 0 && t.connected_us > looked_up) connected = t.connected_us;
  return HttpsPhases{ms(0, looked_up), ms(looked_up, connected), ms(connected, secured), ms(sent, answered)};
}

Error failure(HttpsFailure kind, std::string text, int os_error = 0) {
  return Error{std::move(text), os_error, static_cast<int>(kind)};
}

// Minimal and container systems often lack the certificate store, which
// libcurl only recommends: the text names the file and the package.
std::optional<Error> certificate_store_missing(const HttpsRequest& request) {
  std::string store = request.ca_file;
  if (store.empty()) {
    const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
    if (!v || v->age < CURLVERSION_SEVENTH || !v->cainfo) return std::nullopt;
    store = v->cainfo;
  }
  return failure(
      HttpsFailure::CertificateStore,
      fmt::format("The certificate store {} is missing or unreadable: install the ca-certificates package",
                  store));
}

// libcurl takes a proxy from these; the proxy then looks the host up.
bool proxy_from_environment() {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

struct UrlHost {
  std::string host;  // as the URL writes it, an IPv6 literal in brackets
  std::string port;
};

std::optional<UrlHost> url_host(const std::string& url, long port) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&](CURLUPart what, unsigned flags) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(u.get(), what, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string out = text;
    curl_free(text);
    return out;
  };
  // The name as it is looked up: an international one in its ASCII form.
#ifdef CURLU_PUNYCODE
  auto host = part(CURLUPART_HOST, CURLU_PUNYCODE);
#else
  auto host = part(CURLUPART_HOST, 0);
#endif
  auto url_port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!host || host->empty() || !url_port) return std::nullopt;
  return UrlHost{*host, port ? std::to_string(port) : *url_port};
}

// "host:port:address,address" for CURLOPT_RESOLVE, the addresses in the
// resolver's order, each once.
std::string resolve_entry(const UrlHost& at, const addrinfo* list) {
  std::string entry = at.host + ":" + at.port + ":";
  std::vector<std::string> seen;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = nullptr;
    if (a->ai_family == AF_INET) raw = &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    if (a->ai_family == AF_INET6) raw = &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
    if (!raw || !::inet_ntop(a->ai_family, raw, text, sizeof text)) continue;
    std::string address = a->ai_family == AF_INET6 ? fmt::format("[{}]", text) : std::string(text);
    if (std::find(seen.begin(), seen.end(), address) != seen.end()) continue;
    entry += (seen.empty() ? "" : ",") + address;
    seen.push_back(std::move(address));
  }
  return entry;
}

}  // namespace

Result<HttpsResponse> https_get(const HttpsRequest& request) {
  static std::once_flag once;
  static CURLcode global = CURLE_OK;
  std::call_once(once, [] { global = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (global != CURLE_OK)
    return failure(HttpsFailure::Setup,
                   fmt::format("could not set up HTTPS: {}", curl_easy_strerror(global)));
  if (!request.url.starts_with("https://")) return failure(HttpsFailure::NotHttps, "not an https URL");
  if (request.deadline && request.deadline->passed())
    return failure(HttpsFailure::TimedOut, "time limit reached");

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) return failure(HttpsFailure::Setup, "could not create an HTTPS client");
  CURL* curl = handle.get();
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  for (const auto& h : request.headers) {
    curl_slist* more = curl_slist_append(headers.get(), h.c_str());
    if (!more) return failure(HttpsFailure::Setup, "could not set up the HTTPS request headers");
    headers.release();
    headers.reset(more);
  }

  Transfer t;
  t.limit = request.max_bytes;
  t.file = request.file;
  t.follow = request.follow_redirects;
  char errbuf[CURL_ERROR_SIZE] = {};

  // The first option refused ends the setup: no request goes out half made.
  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(curl, option, value);
  };
  set(CURLOPT_ERRORBUFFER, errbuf);
  set(CURLOPT_PROTOCOLS_STR, "https");
  // Redirects are followed here, hop by hop, so that each new host is
  // looked up as the first one is.
  set(CURLOPT_FOLLOWLOCATION, 0L);
  if (request.port) set(CURLOPT_PORT, request.port);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!request.ca_file.empty()) set(CURLOPT_CAINFO, request.ca_file.c_str());
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_USERAGENT, "Vextorin");
  if (headers) set(CURLOPT_HTTPHEADER, headers.get());
  set(CURLOPT_FORBID_REUSE, 1L);
  set(CURLOPT_NOSIGNAL, 1L);
  // A name lookup still running at the time limit is left to end on its
  // own thread; otherwise the cleanup waits for the resolver to give up.
  set(CURLOPT_QUICK_EXIT, 1L);
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  set(CURLOPT_MAXFILESIZE_LARGE,
      static_cast<curl_off_t>(std::min<std::uint64_t>(request.max_bytes, INT64_MAX)));
  set(CURLOPT_WRITEFUNCTION, on_body);
  set(CURLOPT_WRITEDATA, &t);
  set(CURLOPT_HEADERFUNCTION, on_header);
  set(CURLOPT_HEADERDATA, &t);
  if (request.phases) {
    set(CURLOPT_SSL_CTX_FUNCTION, on_tls_context);
    set(CURLOPT_SSL_CTX_DATA, &t);
  }
  if (rc != CURLE_OK)
    return failure(HttpsFailure::Setup,
                   fmt::format("could not set up the HTTPS request: {}", curl_easy_strerror(rc)));

  std::string url = request.url;
  for (int redirects = 0;; ++redirects) {
    // The name is looked up here, within the connect limit and the
    // deadline, so a resolver that never answers gets the program's own
    // text; libcurl is handed the addresses and still checks the
    // certificate on the name.
    const long connect_limit_ms = request.connect_ms ? request.connect_ms : kConnectSeconds * 1000;
    const Deadline connect_limit{std::chrono::milliseconds(connect_limit_ms)};
    const Deadline& lookup_limit =
        request.deadline && request.deadline->at() < connect_limit.at() ? *request.deadline : connect_limit;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> resolved(nullptr, curl_slist_free_all);
    std::optional<double> lookup_ms;
    if (!proxy_from_environment()) {
      auto at = url_host(url, request.port);
      if (at && !at->host.starts_with('[') && !is_ip_literal(at->host)) {
        auto begun = std::chrono::steady_clock::now();
        auto found = lookup_tcp(request.area, at->host, at->port, lookup_limit);
        if (!found) {
          if (found.error().code == kLookupTimedOut) return failure(HttpsFailure::Lookup, found.error().text);
          return failure(HttpsFailure::Connect, "Could not resolve host: " + at->host);
        }
        lookup_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
        resolved.reset(curl_slist_append(nullptr, resolve_entry(*at, found->get()).c_str()));
        if (!resolved) return failure(HttpsFailure::Setup, "could not set up the HTTPS request");
      }
    }
    if (request.deadline && request.deadline->passed())
      return failure(HttpsFailure::TimedOut, "time limit reached");

    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_RESOLVE, resolved.get());
    set(CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, static_cast<long>(connect_limit.left_ms())));
    // What is left of the caller's limit covers this exchange whole:
    // connect, handshake, redirects, reply.
    if (request.deadline)
      set(CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(request.deadline->left_ms())));
    if (rc != CURLE_OK)
      return failure(HttpsFailure::Setup,
                     fmt::format("could not set up the HTTPS request: {}", curl_easy_strerror(rc)));

    errbuf[0] = 0;
    t.response = HttpsResponse{};
    t.status = 0;
    t.started = std::chrono::steady_clock::now();
    t.connected_us = 0;
    rc = curl_easy_perform(curl);
    if (request.phases) {
      *request.phases = phases_of(curl, t);
      if (lookup_ms) request.phases->lookup_ms = *lookup_ms + request.phases->lookup_ms.value_or(0);
    }
    if (t.over || rc == CURLE_FILESIZE_EXCEEDED)
      return failure(HttpsFailure::TooLarge, fmt::format("response larger than {} bytes", request.max_bytes));
    if (t.write_error) return failure(HttpsFailure::Write, os_error_text(t.write_error), t.write_error);
    if (rc != CURLE_OK) {
      std::string text = errbuf[0] ? errbuf : curl_easy_strerror(rc);
      if (rc == CURLE_OPERATION_TIMEDOUT) return failure(HttpsFailure::TimedOut, std::move(text));
      if (rc == CURLE_COULDNT_CONNECT) {
        long os_errno = 0;
        if (curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_errno) != CURLE_OK) os_errno = 0;
        return failure(HttpsFailure::Connect, std::move(text), static_cast<int>(os_errno));
      }
      if (rc == CURLE_COULDNT_RESOLVE_HOST) return failure(HttpsFailure::Connect, std::move(text));
      if (rc == CURLE_SSL_CACERT_BADFILE)
        if (auto missing = certificate_store_missing(request)) return *missing;
      return failure(HttpsFailure::Transfer, std::move(text));
    }
    CURLcode info = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.response.status);
    if (info != CURLE_OK)
      return failure(HttpsFailure::Transfer, fmt::format("no HTTP status: {}", curl_easy_strerror(info)));
    if (!t.skipping_redirect()) break;
    char* next = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next) break;
    if (redirects >= kMaxHttpsRedirects)
      return failure(HttpsFailure::Transfer, curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS));
    url = next;
    if (!url.starts_with("https://"))
      return failure(HttpsFailure::Transfer, curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL));
  }
  if (request.follow_redirects) t.response.location.clear();
  return std::move(t.response);
}

}  // namespace vx
