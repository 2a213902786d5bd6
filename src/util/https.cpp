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
#include <utility>

#include "util/os_error.hpp"
#include "util/tcp.hpp"
#include "util/text.hpp"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;

// A connection must be made within this, and a transfer that moves no byte
// for this long ends, whatever the deadline leaves.
constexpr long kConnectSeconds = 30;
constexpr long kStallSeconds = 30;
// How much of a refused redirect's URL its text quotes.
constexpr std::size_t kQuotedUrl = 100;

Error failure(HttpsFailure kind, std::string text, int os_error = 0) {
  return Error{std::move(text), os_error, static_cast<int>(kind)};
}

// ---- What libcurl's callbacks fill in while one hop runs.

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Transfer {
  std::uint64_t limit = 0;
  std::FILE* file = nullptr;
  bool follow = false;
  long status = 0;  // of the response whose headers came last
  HttpsResponse response;
  bool over = false;
  int write_error = 0;  // errno at the moment a write failed
  // A redirect about to be followed: its body is nobody's.
  bool skipping_redirect() const { return follow && is_redirect(status) && !response.location.empty(); }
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

// ---- The connect: the program's own, whose socket libcurl then takes.

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

Url parse_url(const std::string& url) {
  Url u(curl_url(), curl_url_cleanup);
  if (u && curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) u.reset();
  return u;
}

std::optional<std::string> url_part(const Url& u, CURLUPart what, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(u.get(), what, &text, flags) != CURLUE_OK || !text) return std::nullopt;
  std::string out = text;
  curl_free(text);
  return out;
}

struct Target {
  std::string host;  // as the URL writes it, an IPv6 literal in brackets
  std::string port;
  // The host as a lookup takes it.
  std::string lookup_host() const {
    return host.starts_with('[') && host.ends_with(']') ? host.substr(1, host.size() - 2) : host;
  }
};

Result<Target> target_of(const std::string& url, long port) {
  Url u(curl_url(), curl_url_cleanup);
  if (!u) return failure(HttpsFailure::Setup, "could not set up the HTTPS request");
  if (CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK)
    return failure(HttpsFailure::Setup,
                   fmt::format("could not set up the HTTPS request: {}", curl_url_strerror(rc)));
  // The name as it is looked up: an international one in its ASCII form.
#ifdef CURLU_PUNYCODE
  auto host = url_part(u, CURLUPART_HOST, CURLU_PUNYCODE);
#else
  auto host = url_part(u, CURLUPART_HOST);
#endif
  auto url_port = url_part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!host || host->empty() || !url_port) return failure(HttpsFailure::NotHttps, "not an https URL");
  return Target{*host, port ? std::to_string(port) : *url_port};
}

struct Connected {
  UniqueFd fd;
  std::string address;  // the peer, as CURLOPT_RESOLVE writes it
  double lookup_ms = 0, connect_ms = 0;
};

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

Result<std::string> peer_address(int fd) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  char text[INET6_ADDRSTRLEN] = {};
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
    return failure(HttpsFailure::Connect, os_error_text(errno), errno);
  if (peer.ss_family == AF_INET6 &&
      ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr, text, sizeof text))
    return fmt::format("[{}]", text);
  if (peer.ss_family == AF_INET &&
      ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr, text, sizeof text))
    return std::string(text);
  return failure(HttpsFailure::Connect, os_error_text(EAFNOSUPPORT), EAFNOSUPPORT);
}

// The lookup and every address, staggered, within `limit`. `phases` learns
// how far it got, failed or not.
Result<Connected> connect_target(const HttpsRequest& request, const Target& at, const Deadline& limit,
                                 HttpsPhases& phases) {
  const std::string host = at.lookup_host();
  auto begun = Clock::now();
  auto found = lookup_tcp(request.area, host, at.port, limit);
  if (!found) {
    if (found.error().code == kLookupTimedOut) return failure(HttpsFailure::Lookup, found.error().text);
    return failure(HttpsFailure::Connect, "Could not resolve host: " + host);
  }
  Connected c;
  c.lookup_ms = ms_since(begun);
  phases.lookup_ms = c.lookup_ms;
  begun = Clock::now();
  auto fd = connect_addresses(found->get(), limit);
  if (!fd) {
    if (fd.error().code == kConnectTimedOut)
      return failure(HttpsFailure::TimedOut, os_error_text(ETIMEDOUT), ETIMEDOUT);
    return failure(HttpsFailure::Connect, fd.error().text, fd.error().code);
  }
  c.connect_ms = ms_since(begun);
  phases.connect_ms = c.connect_ms;
  auto address = peer_address(fd->get());
  if (!address) return address.error();
  c.fd = std::move(*fd);
  c.address = std::move(*address);
  return c;
}

curl_socket_t hand_over_socket(void* user, curlsocktype purpose, curl_sockaddr*) {
  auto* fd = static_cast<UniqueFd*>(user);
  if (purpose != CURLSOCKTYPE_IPCXN || !*fd) return CURL_SOCKET_BAD;
  return fd->release();
}

int socket_already_connected(void*, curl_socket_t, curlsocktype) { return CURL_SOCKOPT_ALREADY_CONNECTED; }

// libcurl takes a proxy from these; the proxy then looks the host up.
bool proxy_from_environment() {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

// ---- The request: one handle for every hop, its options set once.

using Handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using List = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Sets options until the first is refused, and keeps that refusal.
class Options {
 public:
  explicit Options(CURL* curl) : curl_(curl) {}
  template <class T>
  Options& set(CURLoption option, T value) {
    if (refused_ == CURLE_OK) refused_ = curl_easy_setopt(curl_, option, value);
    return *this;
  }
  std::optional<Error> refusal() const {
    if (refused_ == CURLE_OK) return std::nullopt;
    return failure(HttpsFailure::Setup,
                   fmt::format("could not set up the HTTPS request: {}", curl_easy_strerror(refused_)));
  }

 private:
  CURL* curl_;
  CURLcode refused_ = CURLE_OK;
};

Result<List> header_list(const std::vector<std::string>& headers) {
  List list(nullptr, curl_slist_free_all);
  for (const auto& h : headers) {
    curl_slist* more = curl_slist_append(list.get(), h.c_str());
    if (!more) return failure(HttpsFailure::Setup, "could not set up the HTTPS request headers");
    (void)list.release();
    list.reset(more);
  }
  return list;
}

// What every hop shares: TLS 1.2 or later with the peer and its name
// checked, https only, no reuse, the body bounded.
std::optional<Error> set_common_options(CURL* curl, const HttpsRequest& request, Transfer& t, char* errbuf,
                                        curl_slist* headers) {
  Options o(curl);
  o.set(CURLOPT_ERRORBUFFER, errbuf)
      .set(CURLOPT_PROTOCOLS_STR, "https")
      // Redirects are followed here, hop by hop, each through the same connect.
      .set(CURLOPT_FOLLOWLOCATION, 0L)
      .set(CURLOPT_SSL_VERIFYPEER, 1L)
      .set(CURLOPT_SSL_VERIFYHOST, 2L)
      .set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2))
      .set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1))
      .set(CURLOPT_USERAGENT, "Vextorin")
      .set(CURLOPT_FORBID_REUSE, 1L)
      .set(CURLOPT_NOSIGNAL, 1L)
      // A lookup libcurl makes itself (through a proxy) is left to end on
      // its own thread at the time limit, rather than waited for.
      .set(CURLOPT_QUICK_EXIT, 1L)
      .set(CURLOPT_LOW_SPEED_LIMIT, 1L)
      .set(CURLOPT_LOW_SPEED_TIME, kStallSeconds)
      .set(CURLOPT_MAXFILESIZE_LARGE,
           static_cast<curl_off_t>(std::min<std::uint64_t>(request.max_bytes, INT64_MAX)))
      .set(CURLOPT_WRITEFUNCTION, on_body)
      .set(CURLOPT_WRITEDATA, &t)
      .set(CURLOPT_HEADERFUNCTION, on_header)
      .set(CURLOPT_HEADERDATA, &t);
  if (request.port) o.set(CURLOPT_PORT, request.port);
  if (!request.ca_file.empty()) o.set(CURLOPT_CAINFO, request.ca_file.c_str());
  if (headers) o.set(CURLOPT_HTTPHEADER, headers);
  return o.refusal();
}

// One hop's options: its URL, the connected socket (none: libcurl connects
// through the proxy) and what is left of the limits.
std::optional<Error> set_hop_options(CURL* curl, const std::string& url, Connected* connected,
                                     curl_slist* resolved, const Deadline& connect_limit,
                                     const Deadline* deadline) {
  Options o(curl);
  o.set(CURLOPT_URL, url.c_str()).set(CURLOPT_RESOLVE, resolved);
  if (connected) {
    o.set(CURLOPT_OPENSOCKETFUNCTION, hand_over_socket)
        .set(CURLOPT_OPENSOCKETDATA, &connected->fd)
        .set(CURLOPT_SOCKOPTFUNCTION, socket_already_connected);
  } else {
    o.set(CURLOPT_OPENSOCKETFUNCTION, static_cast<curl_opensocket_callback>(nullptr))
        .set(CURLOPT_SOCKOPTFUNCTION, static_cast<curl_sockopt_callback>(nullptr));
  }
  o.set(CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, static_cast<long>(connect_limit.left_ms())));
  // What is left of the caller's limit covers the rest whole: handshake,
  // redirects, reply.
  if (deadline) o.set(CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(deadline->left_ms())));
  return o.refusal();
}

// libcurl's clocks count from the hop's start and stay 0 for a point it
// never reached; the lookup and connect are ours unless a proxy made them.
void add_curl_phases(CURL* curl, bool own_connect, HttpsPhases& phases) {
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
  if (!own_connect) {
    phases.lookup_ms = ms(0, looked_up);
    phases.connect_ms = ms(looked_up, connected);
  }
  phases.tls_ms = ms(connected, secured);
  phases.first_byte_ms = ms(sent, answered);
}

// ---- Error mapping.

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

std::optional<Error> hop_failure(CURL* curl, CURLcode rc, const Transfer& t, const HttpsRequest& request,
                                 const char* errbuf) {
  if (t.over || rc == CURLE_FILESIZE_EXCEEDED)
    return failure(HttpsFailure::TooLarge, fmt::format("response larger than {} bytes", request.max_bytes));
  if (t.write_error) return failure(HttpsFailure::Write, os_error_text(t.write_error), t.write_error);
  if (rc == CURLE_OK) return std::nullopt;
  std::string text = errbuf[0] ? errbuf : curl_easy_strerror(rc);
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
      return failure(HttpsFailure::TimedOut, std::move(text));
    case CURLE_COULDNT_CONNECT: {
      long os_errno = 0;
      if (curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_errno) != CURLE_OK) os_errno = 0;
      return failure(HttpsFailure::Connect, std::move(text), static_cast<int>(os_errno));
    }
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return failure(HttpsFailure::Connect, std::move(text));
    case CURLE_SSL_CACERT_BADFILE:
      if (auto missing = certificate_store_missing(request)) return missing;
      return failure(HttpsFailure::Transfer, std::move(text));
    default:
      return failure(HttpsFailure::Transfer, std::move(text));
  }
}

// ---- Redirect policy.

enum class Refusal { NotHttps, NotAUrl };

Error refused_redirect(const std::string& to, Refusal why) {
  std::string_view url = std::string_view(to).substr(0, kQuotedUrl);
  const char* more = to.size() > kQuotedUrl ? "…" : "";
  return failure(HttpsFailure::Redirect,
                 why == Refusal::NotHttps
                     ? fmt::format("Redirect to {}{} refused: not https", url, more)
                     : fmt::format("Redirect to {}{} refused: not a valid URL", url, more));
}

CURLcode curl_ready() {
  static std::once_flag once;
  static CURLcode global = CURLE_OK;
  std::call_once(once, [] { global = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return global;
}

// One exchange on `curl`, whose common options are set: connects, sends,
// and reads the answer into `t`.
Result<bool> run_hop(CURL* curl, const HttpsRequest& request, const std::string& url, Transfer& t,
                     char* errbuf) {
  const long connect_limit_ms = request.connect_ms ? request.connect_ms : kConnectSeconds * 1000;
  const Deadline connect_limit{std::chrono::milliseconds(connect_limit_ms)};
  const Deadline& limit =
      request.deadline && request.deadline->at() < connect_limit.at() ? *request.deadline : connect_limit;
  HttpsPhases phases;
  std::optional<Connected> connected;
  List resolved(nullptr, curl_slist_free_all);
  if (!proxy_from_environment()) {
    auto at = target_of(url, request.port);
    if (!at) return at.error();
    auto made = connect_target(request, *at, limit, phases);
    if (request.phases) *request.phases = phases;
    if (!made) return made.error();
    connected = std::move(*made);
    // libcurl's own lookup of the name gives the one address connected to.
    std::string key = at->host + ":" + at->port;
    resolved.reset(curl_slist_append(nullptr, ("-" + key).c_str()));
    curl_slist* more =
        resolved ? curl_slist_append(resolved.get(), (key + ":" + connected->address).c_str()) : nullptr;
    if (!more) return failure(HttpsFailure::Setup, "could not set up the HTTPS request");
    (void)resolved.release();
    resolved.reset(more);
  }
  if (request.deadline && request.deadline->passed())
    return failure(HttpsFailure::TimedOut, "time limit reached");
  if (auto refused = set_hop_options(curl, url, connected ? &*connected : nullptr, resolved.get(),
                                     connect_limit, request.deadline))
    return *refused;

  errbuf[0] = 0;
  t.response = HttpsResponse{};
  t.status = 0;
  CURLcode performed = curl_easy_perform(curl);
  if (request.phases) {
    add_curl_phases(curl, connected.has_value(), phases);
    *request.phases = phases;
  }
  if (auto failed = hop_failure(curl, performed, t, request, errbuf)) return *failed;
  CURLcode info = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.response.status);
  if (info != CURLE_OK)
    return failure(HttpsFailure::Transfer, fmt::format("no HTTP status: {}", curl_easy_strerror(info)));
  return true;
}

}  // namespace

Result<std::string> https_redirect_target(const std::string& from, const std::string& location) {
  Url u = parse_url(from);
  // The base first, then the reference on it: a relative one resolves
  // against the base as RFC 3986 has it.
  if (!u || curl_url_set(u.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK)
    return refused_redirect(location, Refusal::NotAUrl);
  auto url = url_part(u, CURLUPART_URL);
  auto scheme = url_part(u, CURLUPART_SCHEME);
  if (!url || !scheme) return refused_redirect(location, Refusal::NotAUrl);
  if (to_lower_ascii(*scheme) != "https") return refused_redirect(*url, Refusal::NotHttps);
  return std::move(*url);
}

Result<HttpsResponse> https_get(const HttpsRequest& request) {
  if (CURLcode global = curl_ready(); global != CURLE_OK)
    return failure(HttpsFailure::Setup,
                   fmt::format("could not set up HTTPS: {}", curl_easy_strerror(global)));
  if (!request.url.starts_with("https://")) return failure(HttpsFailure::NotHttps, "not an https URL");
  if (request.deadline && request.deadline->passed())
    return failure(HttpsFailure::TimedOut, "time limit reached");

  Handle handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) return failure(HttpsFailure::Setup, "could not create an HTTPS client");
  auto headers = header_list(request.headers);
  if (!headers) return headers.error();
  Transfer t;
  t.limit = request.max_bytes;
  t.file = request.file;
  t.follow = request.follow_redirects;
  char errbuf[CURL_ERROR_SIZE] = {};
  if (auto refused = set_common_options(handle.get(), request, t, errbuf, headers->get())) return *refused;

  std::string url = request.url;
  for (int redirects = 0;; ++redirects) {
    auto hop = run_hop(handle.get(), request, url, t, errbuf);
    if (!hop) return hop.error();
    if (!request.follow_redirects || !is_redirect(t.response.status) || t.response.location.empty()) break;
    auto next = https_redirect_target(url, t.response.location);
    if (!next) return next.error();
    if (redirects >= kMaxHttpsRedirects) return failure(HttpsFailure::Redirect, "too many redirects");
    url = std::move(*next);
  }
  if (request.follow_redirects) t.response.location.clear();
  return std::move(t.response);
}

}  // namespace vx
