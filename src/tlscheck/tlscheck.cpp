#include "tlscheck/tlscheck.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fmt/format.h>

#include <memory>

#include "core/catalogue.hpp"
#include "core/lookup_prelude.hpp"
#include "tlscheck/summary_json.hpp"
#include "util/deadline.hpp"
#include "util/fd.hpp"
#include "util/host_field.hpp"
#include "util/idna.hpp"
#include "util/tcp.hpp"
#include "util/text.hpp"

namespace vx {

namespace {

template <class T, void (*F)(T*)>
struct Free {
  void operator()(T* p) const { F(p); }
};
using SslCtx = std::unique_ptr<SSL_CTX, Free<SSL_CTX, SSL_CTX_free>>;
using Ssl = std::unique_ptr<SSL, Free<SSL, SSL_free>>;
using Cert = std::unique_ptr<X509, Free<X509, X509_free>>;

std::string tls_error_text(int ssl_err) {
  unsigned long e = ERR_get_error();
  if (e) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return buf;
  }
  if (ssl_err == SSL_ERROR_SYSCALL) return errno ? os_error_text(errno) : "unexpected end of stream";
  if (ssl_err == SSL_ERROR_ZERO_RETURN) return "connection closed during handshake";
  return fmt::format("TLS error {}", ssl_err);
}

// What a failed handshake means, by the library's reason, with the library's
// own text kept after it; a reason not listed here gives the text as a code.
std::string handshake_failure_text(int ssl_err) {
  constexpr const char* kClosedEarly =
      "TLS handshake failed: the server closed the connection during the handshake ({})";
  static const struct {
    int reason;
    const char* text;
  } kMeanings[] = {
      {SSL_R_WRONG_VERSION_NUMBER, "TLS handshake failed: the port does not speak TLS ({})"},
      {SSL_R_UNEXPECTED_EOF_WHILE_READING, kClosedEarly},
      {SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE,
       "TLS handshake failed: the server refused the handshake (no version or cipher in common) ({})"},
      {SSL_R_UNSUPPORTED_PROTOCOL, "TLS handshake failed: the server speaks no TLS version in common ({})"},
      {SSL_R_TLSV1_ALERT_PROTOCOL_VERSION,
       "TLS handshake failed: the server speaks no TLS version in common ({})"},
      {SSL_R_NO_SHARED_CIPHER, "TLS handshake failed: the server has no cipher in common ({})"},
  };
  unsigned long e = ERR_peek_error();
  std::string detail = tls_error_text(ssl_err);
  if (!e) {
    // A close without a word: the peer hung up (no alert, no record).
    if (ssl_err == SSL_ERROR_ZERO_RETURN ||
        (ssl_err == SSL_ERROR_SYSCALL && detail == "unexpected end of stream"))
      return fmt::format(fmt::runtime(kClosedEarly), detail);
    return "TLS handshake failed: " + detail;
  }
  if (ERR_GET_LIB(e) == ERR_LIB_SSL)
    for (const auto& m : kMeanings)
      if (ERR_GET_REASON(e) == m.reason) return fmt::format(fmt::runtime(m.text), detail);
  return "TLS handshake failed, TLS library code: " + detail;
}

// Accepts any chain and name, any protocol version and the weakest
// parameters: old devices must still show their certificates. Used here only.
Result<SslCtx> inspection_context() {
  SslCtx ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return Error{tls_error_text(0)};
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
  SSL_CTX_set_security_level(ctx.get(), 0);
  SSL_CTX_set_min_proto_version(ctx.get(), 0);
  SSL_CTX_set_cipher_list(ctx.get(), "ALL:@SECLEVEL=0");
  SSL_CTX_set_options(ctx.get(), SSL_OP_LEGACY_SERVER_CONNECT | SSL_OP_IGNORE_UNEXPECTED_EOF);
  return ctx;
}

// The host's lookup starts at dispatch and the check takes a thread only
// once it is over, so checks of names the resolver is stuck on never hold
// up others.
Prepared tls_inspect_prelude(Invocation& inv) {
  std::string host = trim(command_arg_string(inv, "host", Nul::Refused));
  std::uint16_t port = command_arg_u16(inv, "port");
  if (host.empty() || !host_field(host, {.zone = true})) return nullptr;
  return tcp_lookup_prelude("tlscheck", std::move(host), std::to_string(port),
                            inv.asked() + kTlsInspectLimit);
}

Json tls_inspect(Invocation& inv) {
  std::string host = trim(command_arg_string(inv, "host", Nul::Refused));
  std::uint16_t port = command_arg_u16(inv, "port");
  if (host.empty()) throw CommandError("Enter a host to inspect");
  value_or_throw(host_field(host, {.zone = true}));
  auto started = inv.prepared<PreparedLookup>();
  return value_or_throw(inspect_tls_certificate(host, port, kTlsInspectLimit, inv.asked(),
                                                started ? &started->lookup() : nullptr));
}

}  // namespace

Result<Json> inspect_tls_certificate(const std::string& host, std::uint16_t port,
                                     std::chrono::milliseconds limit,
                                     std::chrono::steady_clock::time_point asked, PendingLookup* started) {
  // The name the server is asked for (SNI): its wire form.
  auto wire = idna_wire_name(host);
  if (!wire) return wire.error();
  auto ctx = inspection_context();
  if (!ctx) return ctx.error();
  const Deadline deadline(limit, asked);
  PendingLookup pending =
      started ? std::move(*started) : start_lookup_tcp("tlscheck", host, std::to_string(port));
  auto connected = connect_tcp(pending, host, deadline);
  if (!connected && connected.error().code == kLookupTimedOut) return connected.error();
  if (!connected && connected.error().code == kConnectTimedOut)
    return Error{
        fmt::format("Could not connect to {}:{} within {}", quoted_prefix(host), port, deadline.limit_text()),
        kConnectTimedOut};
  if (!connected)
    return Error{
        fmt::format("Could not connect to {}:{}: {}", quoted_prefix(host), port, connected.error().text),
        connected.error().code};
  UniqueFd sock = std::move(*connected);

  Ssl ssl(SSL_new(ctx->get()));
  if (!ssl) return Error{tls_error_text(0)};
  SSL_set_fd(ssl.get(), sock.get());
  // Server name indication carries names only, never address literals.
  if (!is_ip_literal(host)) SSL_set_tlsext_host_name(ssl.get(), wire->c_str());
  for (;;) {
    ERR_clear_error();
    errno = 0;
    int rc = SSL_connect(ssl.get());
    if (rc == 1) break;
    int err = SSL_get_error(ssl.get(), rc);
    if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return Error{handshake_failure_text(err)};
    pollfd p{sock.get(), static_cast<short>(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    int n;
    while ((n = ::poll(&p, 1, deadline.left_ms())) < 0 && errno == EINTR) {
    }
    if (n != 0) continue;
    // Silence and a handshake that crawls are different faults.
    if (BIO_number_read(SSL_get_rbio(ssl.get())) == 0)
      return Error{
          fmt::format("The server did not answer the TLS handshake within {}", deadline.limit_text())};
    return Error{fmt::format("The TLS handshake did not finish within {}", deadline.limit_text())};
  }
  Cert cert(SSL_get1_peer_certificate(ssl.get()));
  if (!cert) return Error{"Server presented no certificate"};
  // A polite close, but never waiting for the peer's part of it.
  SSL_shutdown(ssl.get());
  return certificate_summary_json(certificate_summary(cert.get(), std::time(nullptr)));
}

void register_tlscheck_commands(Catalogue& c) {
  c.task("tls_inspect", tls_inspect_prelude, tls_inspect).args({arg::text("host"), arg::u16("port")});
}

}  // namespace vx
