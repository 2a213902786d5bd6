// The telnet kind of network session: plain TCP, negotiated as a terminal.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "terminal/kinds.hpp"
#include "terminal/telnet_filter.hpp"
#include "util/fd.hpp"
#include "util/os_error.hpp"
#include "util/result.hpp"
#include "util/tcp.hpp"

namespace vx {

namespace {

constexpr std::size_t kReadSize = 2048;

// Writes everything, waiting for room on the non-blocking socket.
bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pf{fd, POLLOUT, 0};
      if (::poll(&pf, 1, 15000) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

class TelnetSession : public NetworkSession {
 public:
  explicit TelnetSession(VaultConnection conn) : host_(conn.host), port_(conn.port) {}
  // The stored username and secrets are never sent; the VaultConnection is
  // dropped (and its secrets zeroed) when this is built.

  Result<void> connect(const PaneEmitter&) override {
    // The pane gives up at the same deadline; this only frees the thread.
    auto fd = connect_tcp("terminal", host_, std::to_string(port_), Deadline(kConnectDeadline, asked));
    if (!fd) return Error{fmt::format("Connection failed: {}", fd.error().text), fd.error().code};
    sock_ = std::move(*fd);
    int one = 1;
    ::setsockopt(sock_.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return {};
  }

  int poll_fd() override { return sock_.get(); }

  bool read_output(bool readable, std::string& out) override {
    if (!readable) return true;
    char buf[kReadSize];
    ssize_t n = ::recv(sock_.get(), buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
      ended_by = "network";
      return false;
    }
    if (n == 0) return false;
    pending_.append(buf, static_cast<std::size_t>(n));
    TelnetFiltered f = telnet_filter(pending_, options_);
    if (!f.replies.empty()) write_all(sock_.get(), f.replies.data(), f.replies.size());  // failures ignored
    out += f.output;
    return true;
  }

  void write_input(const std::string& bytes) override {
    std::string wire = telnet_encode_input(bytes, after_cr_);
    write_all(sock_.get(), wire.data(), wire.size());
  }
  // Told to the server once it has asked for the window size (DO NAWS),
  // and again at every change after that.
  void resize(std::uint16_t cols, std::uint16_t rows) override {
    options_.cols = cols;
    options_.rows = rows;
    if (!options_.window_size || !sock_) return;
    std::string sb = telnet_window_size(cols, rows);
    write_all(sock_.get(), sb.data(), sb.size());  // failures ignored
  }
  void shutdown() override { sock_.reset(); }

 private:
  std::string host_;
  std::uint16_t port_;
  UniqueFd sock_;
  std::string pending_;
  TelnetOptions options_;
  bool after_cr_ = false;
};

}  // namespace

std::shared_ptr<NetworkSession> make_telnet_session(VaultConnection conn, const AppHandle&) {
  return std::make_shared<TelnetSession>(std::move(conn));
}

}  // namespace vx
