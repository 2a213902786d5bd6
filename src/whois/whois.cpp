/*
 * Answers whois_lookup. The query is trimmed, checked and put into wire form, then asked over
 * RDAP. If that fails for a domain, the configured WHOIS server is asked on port 43, and then the
 * server its reply refers to; an address has no such fallback. The deadlines count from the moment
 * the command was asked, so time spent on RDAP is taken from the WHOIS limit. Whichever way
 * answers, the result is a source and a text.
 */
#include "whois/whois.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "util/fd.hpp"
#include "util/host_field.hpp"
#include "util/tcp.hpp"
#include "util/test_settings.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

// The bytes are read as unsigned; as signed chars, those of a UTF-8 letter could be negative and
// count as below 0x20.
bool has_control(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

Json result(const std::string& source, const std::string& text) {
  Json j = Json::object();
  j["source"] = source;
  j["text"] = text;
  return j;
}

Result<Json> whois_rdap_task(const WhoisSettings& s, const std::string& query,
                             std::chrono::steady_clock::time_point asked) {
  bool ip = is_ip_literal(query);
  std::string path = (ip ? "/ip/" : "/domain/") + encode_path_segment(query);
  // The fallback's texts name the whole lookup's limit.
  const Deadline whois(kDomainLookupLimit, asked);
  auto rdap = rdap_https_get(s, s.rdap_host, path, Deadline(ip ? kRdapLimit : kDomainRdapLimit, asked));
  if (rdap) return result("RDAP · " + s.rdap_host + path, rdap_text(*rdap));
  if (ip) return Error{"RDAP lookup failed: " + rdap.error().text};

  auto iana = whois_tcp_query(s.iana_whois, query, whois);
  if (!iana)
    return Error{
        fmt::format("RDAP failed ({}); WHOIS fallback failed ({})", rdap.error().text, iana.error().text)};
  std::string referral = whois_referral(*iana);
  if (!referral.empty()) {
    auto reg = whois_tcp_query(referral, query, whois);
    // A referred server that fails is no error: the first server's reply is already at hand and is
    // returned instead.
    if (reg) return result(fmt::format("WHOIS · {}:43", referral), *reg);
  }
  return result(fmt::format("WHOIS · {}:43", s.iana_whois), *iana);
}

Json whois_lookup(Invocation& inv) {
  std::string query = trim(command_arg_string(inv, "query", Nul::Refused));
  if (query.empty()) throw CommandError("Enter a domain or IP address");
  // A line break in the query would start a second WHOIS request.
  if (has_control(query)) throw CommandError("The query must not contain control characters");
  // Registries know an international domain by its wire form only.
  query = value_or_throw(host_field(query));
  return value_or_throw(whois_rdap_task(inv.setting<WhoisSettings>(), query, inv.asked()));
}

}  // namespace

std::string whois_referral(const std::string& reply) {
  std::size_t start = 0;
  // A reply ending in a line break leaves start equal to its size, which substr accepts and reads
  // as one last empty line.
  while (start <= reply.size()) {
    auto end = reply.find('\n', start);
    std::string line = reply.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = trim(line);
    if (line.size() >= 6 && line.rfind("refer:", 0) == 0) return trim(line.substr(6));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

// Sends the query as one line and reads until the server closes the connection, which is what ends
// a WHOIS reply. Connecting, sending and reading share the one deadline.
Result<std::string> whois_tcp_query(const std::string& server, const std::string& query,
                                    const Deadline& deadline) {
  const Error late{"The WHOIS server did not answer within " + deadline.limit_text()};
  auto connected = connect_tcp("whois", server, "43", deadline);
  // A lookup that timed out keeps its own text, which names the host; a connect that timed out
  // gets the general one.
  if (!connected && connected.error().code == kLookupTimedOut) return connected.error();
  if (!connected && connected.error().code == kConnectTimedOut) return late;
  if (!connected)
    return Error{fmt::format("connect {}:43: {}", server, connected.error().text), connected.error().code};
  UniqueFd fd = std::move(*connected);
  const std::string line = query + "\r\n";
  std::size_t sent = 0;
  std::string reply;
  char buf[16384];
  for (;;) {
    // Waits to write until the whole line is out, then to read. The time left is asked anew each
    // turn, so a server that drips bytes cannot stretch the limit.
    pollfd p{fd.get(), static_cast<short>(sent < line.size() ? POLLOUT : POLLIN), 0};
    int n = ::poll(&p, 1, deadline.left_ms());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return late;
    if (sent < line.size()) {
      // MSG_NOSIGNAL turns a closed connection into an error; otherwise SIGPIPE could end the
      // process. A short send only moves sent forward, and the next turn sends the rest.
      ssize_t w = ::send(fd.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
      if (w < 0 && errno != EAGAIN && errno != EINTR) return os_failure(errno);
      if (w > 0) sent += static_cast<std::size_t>(w);
      continue;
    }
    ssize_t r = ::recv(fd.get(), buf, sizeof buf, 0);
    if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (r < 0) return os_failure(errno);
    if (r == 0) break;
    // Checked before appending, so reply never grows past the limit; exactly kMaxResponseBytes
    // still passes.
    if (reply.size() + static_cast<std::size_t>(r) > kMaxResponseBytes)
      return Error{fmt::format("response larger than {} bytes", kMaxResponseBytes)};
    reply.append(buf, static_cast<std::size_t>(r));
  }
  // A reply may come in any encoding, while the JSON answer needs UTF-8.
  return sanitize_utf8(reply);
}

void register_whois_commands(Catalogue& c) {
  c.task("whois_lookup", whois_lookup).args({arg::text("query")});
  c.setting<WhoisSettings>([] {
    WhoisSettings s;
    take_test_setting(TestSetting::RdapHost, s.rdap_host);
    take_test_setting(TestSetting::WhoisIanaHost, s.iana_whois);
    take_test_setting(TestSetting::RdapCaFile, s.ca_file);
    return s;
  });
}

}  // namespace vx
