// The connect limit is the network's: a server that has answered and
// accepted the login but is slow to start the shell is waited for.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include "connect_deadline.hpp"
#include "terminal_fixture.hpp"

using namespace vx;
using namespace std::chrono_literals;

namespace {

// A one-connection SSH server on loopback that takes any password, then holds
// its answer to the shell request until the test releases it.
class HeldShellServer {
 public:
  // Each failed step returns early and leaves `port` at 0, which is how the test learns that the
  // server did not start.
  HeldShellServer() {
    bind_ = ssh_bind_new();
    ssh_key key = nullptr;
    if (!bind_ || ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK) return;
    ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_BINDADDR, "127.0.0.1");
    // Port 0 lets the system pick a free one; getsockname below reads back which it was.
    unsigned int any = 0;
    ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_BINDPORT, &any);
    ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_IMPORT_KEY, key);  // the bind owns it now
    if (ssh_bind_listen(bind_) != SSH_OK) return;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(ssh_bind_get_fd(bind_), reinterpret_cast<sockaddr*>(&a), &len) != 0) return;
    port = ntohs(a.sin_port);
    // Started last, once `port` is set. The socket already listens, so a client may connect before
    // the thread reaches accept.
    served_ = std::async(std::launch::async, [this] { serve(); });
  }
  // The order matters: serve() may be waiting for the release, and it uses session_ and bind_
  // until it returns, so it is released, then waited for, and only then are both freed.
  ~HeldShellServer() {
    release();
    if (served_.valid()) served_.wait();
    if (session_) ssh_free(session_);
    if (bind_) ssh_bind_free(bind_);
  }
  bool wait_shell_asked() {
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, 20s, [&] { return shell_asked_; });
  }
  void release() {
    std::lock_guard lk(mu_);
    released_ = true;
    cv_.notify_all();
  }
  std::uint16_t port = 0;

 private:
  // Runs on its own thread and answers the client's requests one by one until the shell request,
  // which it parks on cv_ until release().
  void serve() {
    session_ = ssh_new();
    if (ssh_bind_accept(bind_, session_) != SSH_OK || ssh_handle_key_exchange(session_) != SSH_OK) return;
    ssh_channel channel = nullptr;
    while (ssh_message m = ssh_message_get(session_)) {
      bool handled = false;
      int type = ssh_message_type(m), sub = ssh_message_subtype(m);
      if (type == SSH_REQUEST_AUTH && sub == SSH_AUTH_METHOD_PASSWORD) {
        handled = ssh_message_auth_reply_success(m, 0) == SSH_OK;
      } else if (type == SSH_REQUEST_AUTH) {
        // `handled` stays false, so the default reply below turns the attempt down, naming
        // password as the method to use.
        ssh_message_auth_set_methods(m, SSH_AUTH_METHOD_PASSWORD);
      } else if (type == SSH_REQUEST_CHANNEL_OPEN && sub == SSH_CHANNEL_SESSION) {
        channel = ssh_message_channel_request_open_reply_accept(m);
        handled = channel != nullptr;
      } else if (type == SSH_REQUEST_CHANNEL && sub == SSH_CHANNEL_REQUEST_PTY) {
        handled = ssh_message_channel_request_reply_success(m) == SSH_OK;
      } else if (type == SSH_REQUEST_CHANNEL && sub == SSH_CHANNEL_REQUEST_SHELL) {
        std::unique_lock lk(mu_);
        shell_asked_ = true;
        cv_.notify_all();
        // Waiting gives up mu_, so release() can take it. A release that came earlier is not lost,
        // as the flag is looked at first.
        cv_.wait(lk, [&] { return released_; });
        lk.unlock();
        ssh_message_channel_request_reply_success(m);
        // The return below skips the free at the end of the loop, so this message is freed here.
        ssh_message_free(m);
        ssh_channel_write(channel, "ready$ ", 7);
        // Keeps the session until the client leaves.
        char buf[256];
        while (ssh_channel_read_timeout(channel, buf, sizeof buf, 0, 200) >= 0 &&
               !ssh_channel_is_eof(channel)) {
        }
        return;
      }
      if (!handled) ssh_message_reply_default(m);
      ssh_message_free(m);
    }
  }

  ssh_bind bind_ = nullptr;
  ssh_session session_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  // Both flags are guarded by mu_: serve() sets the first for the test, release() sets the second
  // for serve().
  bool shell_asked_ = false, released_ = false;
  std::future<void> served_;
};

class HeldShellTest : public testkit::TerminalTest {};

}  // namespace

TEST_F(HeldShellTest, ASlowShellStartAfterTheLoginIsNotATimeout) {
  HeldShellServer server;
  ASSERT_NE(server.port, 0);
  Json c{{"name", "slow"},      {"protocol", "ssh"}, {"host", "127.0.0.1"},
         {"port", server.port}, {"username", "ops"}, {"authKind", "password"}};
  std::string id = save_connection(c, {{"secret", "pw"}, {"keyPassphrase", nullptr}});
  // Must be in place before the connect, since a session takes its clock from the settings when it
  // starts.
  testkit::SteppedConnectClock clock(*h);
  h->sink->clear();
  ASSERT_TRUE(h->call_json("terminal_connect", {{"paneId", "p"}, {"connectionId", id}}).ok);
  // Key exchange and login are over by now, so the time added next falls wholly on the shell
  // start.
  ASSERT_TRUE(server.wait_shell_asked());
  // Well past the connect limit while the shell is still starting.
  clock->advance(kConnectDeadline + 5s);
  // Zero events prove something only after the moved clock has been read; without this wait the
  // checks could pass before the new time was noticed.
  ASSERT_TRUE(clock->wait_read(3));
  EXPECT_EQ(h->sink->count("terminal://closed"), 0u);
  EXPECT_EQ(h->sink->count("terminal://error"), 0u);
  server.release();
  ASSERT_TRUE(h->sink->wait_for_count("terminal://connected", 1, 20s));
  EXPECT_TRUE(wait_data("ready$ "));
  ASSERT_TRUE(h->call_json("terminal_disconnect", {{"paneId", "p"}}).ok);
  ASSERT_TRUE(h->sink->wait_for_count("terminal://closed", 1, 10s));
}
