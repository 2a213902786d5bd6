#pragma once
// The SSH client as terminal sessions and backup runs share it: one
// configuration, the host-key check and the private-key decoding.
#include <libssh/libssh.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "terminal/session.hpp"
#include "util/result.hpp"
#include "vault/vault.hpp"

namespace vx {

// How far the library's own time-out lies beyond a caller's deadline.
inline constexpr std::chrono::seconds kLibraryTimeoutGrace{10};

// An SSH session, disconnected and freed when dropped.
class SshConn {
 public:
  SshConn() = default;
  ~SshConn();
  SshConn(const SshConn&) = delete;
  SshConn& operator=(const SshConn&) = delete;
  ssh_session get() const { return s_; }
  // Says goodbye to the server, closes the socket once and frees the session.
  void close();
  // TCP connect, handshake (user ssh configuration not read) and the
  // host-key check, for a caller whose deadline is `timeout` after
  // `asked`. Fails with "Connection failed: {}".
  Result<void> open(const VaultConnection& conn, const PaneEmitter* em, const std::filesystem::path& store,
                    std::chrono::seconds timeout,
                    std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now());

 private:
  ssh_session s_ = nullptr;
};

// Why authentication failed, as the Error's kind.
enum AuthFailure { kAuthRefused = 1, kAuthKeyUnreadable, kAuthUnknownMethod };

// Authenticates as the connection's user. The password copy in `conn` is
// wiped as soon as it has been copied for the request. A refusal reads
// "Authentication failed"; an unreadable key or unknown method says why.
Result<void> ssh_authenticate(ssh_session s, VaultConnection& conn, bool allow_none);

std::string private_key_error_message(bool looks_encrypted, bool passphrase_given, const std::string& error);

// Decodes an OpenSSH or PEM private key (the caller frees it).
Result<ssh_key> decode_private_key(const std::string& text, const std::optional<SecretText>& passphrase);

}  // namespace vx
