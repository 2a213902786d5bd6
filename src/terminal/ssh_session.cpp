// The SSH kind of network session: connect, shell on a pseudo-terminal,
// then bytes both ways.
#include <libssh/callbacks.h>
#include <libssh/server.h>  // ssh_send_keepalive serves clients too

#include <chrono>
#include <cstdint>

#include <fmt/format.h>

#include "terminal/hostkeys.hpp"
#include "terminal/kinds.hpp"
#include "terminal/settings.hpp"
#include "terminal/ssh_client.hpp"
#include "terminal/tcp_counter.hpp"

namespace vx {

namespace {

constexpr int kMaxMissedKeepalives = 3;

class SshSession : public NetworkSession {
 public:
  SshSession(VaultConnection conn, Result<std::filesystem::path> store, std::chrono::milliseconds keepalive)
      : conn_(std::move(conn)), store_(std::move(store)), keepalive_after_(keepalive) {}
  ~SshSession() override { shutdown(); }

  // The channel, then the whole connection: the server logs the user out
  // and the socket is closed before the pane hears of the end.
  void shutdown() override {
    if (channel_) {
      ssh_channel_close(channel_);
      ssh_channel_free(channel_);
      channel_ = nullptr;
    }
    ssh_.close();
  }

  Result<void> connect(const PaneEmitter& em) override {
    if (!store_) return store_.error();
    if (auto opened = ssh_.open(conn_, &em, *store_, kConnectDeadline, asked); !opened) return opened;
    // The transport has answered (handshake and host key): the login, the
    // channel and the shell run under the library's own time-out.
    answered = true;
    if (auto authed = ssh_authenticate(ssh_.get(), conn_, true); !authed) return authed;
    channel_ = ssh_channel_new(ssh_.get());
    if (!channel_ || ssh_channel_open_session(channel_) != SSH_OK)
      return Error{fmt::format("Could not open channel: {}", ssh_get_error(ssh_.get()))};
    // Data and standard error arrive through one callback, in arrival order.
    // Set before the shell starts: output that reached the channel first
    // would stay in its own buffer, and polling a channel whose buffer holds
    // data reads nothing more from the server.
    ssh_callbacks_init(&cb_);
    cb_.userdata = this;
    cb_.channel_data_function = [](ssh_session, ssh_channel, void* data, uint32_t len, int,
                                   void* self) -> int {
      static_cast<SshSession*>(self)->incoming_.append(static_cast<const char*>(data), len);
      return static_cast<int>(len);
    };
    cb_.channel_eof_function = [](ssh_session, ssh_channel, void* self) {
      static_cast<SshSession*>(self)->ended_ = true;
    };
    cb_.channel_close_function = [](ssh_session, ssh_channel, void* self) {
      static_cast<SshSession*>(self)->ended_ = true;
    };
    ssh_set_channel_callbacks(channel_, &cb_);
    ssh_channel_request_pty_size(channel_, "xterm-256color", 80, 24);  // failures ignored
    ssh_channel_request_shell(channel_);
    conn_.secret.reset();
    conn_.key_passphrase.reset();
    last_rx_ = std::chrono::steady_clock::now();
    return {};
  }

  int poll_fd() override { return ssh_get_fd(ssh_.get()); }

  bool read_output(bool readable, std::string& out) override {
    if (readable) {
      last_rx_ = std::chrono::steady_clock::now();
      missed_ = 0;
    }
    // Processes whatever the socket holds; the callbacks collect the bytes.
    int rc = ssh_channel_poll(channel_, 0);
    out.append(incoming_);
    incoming_.clear();
    if (ended_ || ssh_channel_is_closed(channel_)) return false;
    if (rc == SSH_ERROR || !ssh_is_connected(ssh_.get())) {
      ended_by = "network";
      return false;
    }
    return true;
  }

  void write_input(const std::string& bytes) override {
    ssh_channel_write(channel_, bytes.data(), static_cast<uint32_t>(bytes.size()));  // failures ignored
  }

  void resize(std::uint16_t cols, std::uint16_t rows) override {
    ssh_channel_change_pty_size(channel_, cols, rows);
  }

  bool tick() override {
    auto now = std::chrono::steady_clock::now();
    // The library often reads a keepalive's answer itself (while sending the
    // next request, or polling the channel), so the socket never shows as
    // readable here: what the kernel took in tells that the peer answered.
    if (auto in = tcp_bytes_received(ssh_get_fd(ssh_.get())); in && *in != bytes_in_) {
      bytes_in_ = *in;
      last_rx_ = now;
      missed_ = 0;
    }
    if (now - last_rx_ < keepalive_after_ * (missed_ + 1)) return true;
    if (missed_ >= kMaxMissedKeepalives) return false;
    ++missed_;
    // Without waiting for the answer: any reply counts as received.
    ssh_set_blocking(ssh_.get(), 0);
    ssh_send_keepalive(ssh_.get());
    ssh_set_blocking(ssh_.get(), 1);
    return true;
  }

 private:
  VaultConnection conn_;
  Result<std::filesystem::path> store_;
  std::chrono::milliseconds keepalive_after_;
  SshConn ssh_;
  ssh_channel channel_ = nullptr;
  ssh_channel_callbacks_struct cb_{};
  std::string incoming_;
  bool ended_ = false;
  std::chrono::steady_clock::time_point last_rx_;
  int missed_ = 0;
  std::uint64_t bytes_in_ = 0;
};

}  // namespace

std::shared_ptr<NetworkSession> make_ssh_session(VaultConnection conn, const AppHandle& app) {
  return std::make_shared<SshSession>(std::move(conn), known_hosts_path(*app),
                                      app->settings().get<TerminalSettings>().keepalive_after);
}

}  // namespace vx
