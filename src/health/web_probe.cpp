#include "health/web_probe.hpp"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>

#include <fmt/format.h>

#include "health/tcp_connect.hpp"
#include "util/tcp.hpp"

namespace vx::health {
namespace {

struct CtxDel {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslDel {
  void operator()(SSL* s) const { SSL_free(s); }
};

void set_io_timeouts(int fd) {
  timeval tv{2, 0};
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Handshake and first byte; fills tls_ms and ttfb_ms as far as they get.
void tls_exchange(int fd, const std::string& host, WebTimings& t) {
  std::unique_ptr<SSL_CTX, CtxDel> ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return;
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  if (SSL_CTX_set_default_verify_paths(ctx.get()) != 1) return;
  std::unique_ptr<SSL, SslDel> ssl(SSL_new(ctx.get()));
  if (!ssl || SSL_set_fd(ssl.get(), fd) != 1) return;
  // Without set1_host OpenSSL checks the chain but not the name.
  if (SSL_set_tlsext_host_name(ssl.get(), host.c_str()) != 1 || SSL_set1_host(ssl.get(), host.c_str()) != 1)
    return;
  auto start = Clock::now();
  if (SSL_connect(ssl.get()) != 1) {
    ERR_clear_error();
    return;
  }
  t.tls_ms = elapsed_ms(start);

  std::string req = fmt::format(
      "GET / HTTP/1.1\r\nHost: {}\r\nUser-Agent: Network-XUQA\r\nConnection: close\r\n\r\n", host);
  auto sent_at = Clock::now();
  std::size_t off = 0;
  while (off < req.size()) {
    int n = SSL_write(ssl.get(), req.data() + off, static_cast<int>(req.size() - off));
    if (n <= 0) break;
    off += static_cast<std::size_t>(n);
  }
  char byte;
  if (off == req.size() && SSL_read(ssl.get(), &byte, 1) == 1) t.ttfb_ms = elapsed_ms(sent_at);
  ERR_clear_error();
}

}  // namespace

WebTimings web_timing_probe(const std::string& host) {
  WebTimings t;
  auto start = Clock::now();
  auto found = lookup_tcp("health", host, "443", Deadline(kWebLookupLimit));
  if (!found) return t;
  t.dns_ms = elapsed_ms(start);

  auto connect_start = Clock::now();
  auto fd = connect_address((*found)->ai_addr, (*found)->ai_addrlen, Deadline(std::chrono::seconds(2)));
  if (!fd) return t;
  t.connect_ms = elapsed_ms(connect_start);
  // The exchange reads and writes under the socket's own time-outs.
  int flags = ::fcntl(fd->get(), F_GETFL);
  ::fcntl(fd->get(), F_SETFL, flags & ~O_NONBLOCK);
  set_io_timeouts(fd->get());
  tls_exchange(fd->get(), host, t);
  return t;
}

}  // namespace vx::health
