#include "terminal/ssh_client.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "terminal/hostkeys.hpp"
#include "util/base64.hpp"
#include "util/byte_reader.hpp"
#include "util/fd.hpp"
#include "util/host_field.hpp"
#include "util/secret.hpp"
#include "util/tcp.hpp"
#include "util/text.hpp"

namespace vx {

SshConn::~SshConn() { close(); }

void SshConn::close() {
  if (!s_) return;
  // The library closes the socket it was handed after a failure, and some
  // of its versions on disconnect too; others leave it open. It is closed
  // here only while its number still names the socket we connected: a
  // number the library closed may already be another thread's descriptor.
  socket_t fd = ssh_get_fd(s_);
  struct stat ours = {};
  const bool open = fd != SSH_INVALID_SOCKET && ::fstat(fd, &ours) == 0;
  ssh_disconnect(s_);
  ssh_free(s_);
  s_ = nullptr;
  struct stat now = {};
  if (open && ::fstat(fd, &now) == 0 && now.st_dev == ours.st_dev && now.st_ino == ours.st_ino) ::close(fd);
}

Result<void> SshConn::open(const VaultConnection& conn, const PaneEmitter* em,
                           const std::filesystem::path& store, std::chrono::seconds timeout,
                           std::chrono::steady_clock::time_point asked) {
  std::string label = host_label(conn.host, conn.port);
  // A vault brought in from elsewhere may hold what saving refuses.
  auto wire = host_field(conn.host, {.zone = true});
  if (!wire) return Error{"Connection failed: " + wire.error().text};
  s_ = ssh_new();
  if (!s_) return Error{"Connection failed: out of memory"};
  int no = 0, yes = 1;
  unsigned int port = conn.port;
  // The library's own time-out lies beyond the caller's deadline, so the
  // deadline decides; the library's only ends a thread that was abandoned.
  long secs = static_cast<long>((timeout + kLibraryTimeoutGrace).count());
  // Nothing of the user's own ssh setup applies: no config file (so no
  // ProxyCommand), no known_hosts of theirs (our own store decides).
  ssh_options_set(s_, SSH_OPTIONS_PROCESS_CONFIG, &no);
  ssh_options_set(s_, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
  ssh_options_set(s_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
  ssh_options_set(s_, SSH_OPTIONS_NODELAY, &yes);
  ssh_options_set(s_, SSH_OPTIONS_TIMEOUT, &secs);
  if (ssh_options_set(s_, SSH_OPTIONS_HOST, wire->c_str()) != SSH_OK ||
      ssh_options_set(s_, SSH_OPTIONS_PORT, &port) != SSH_OK ||
      ssh_options_set(s_, SSH_OPTIONS_USER, conn.username.c_str()) != SSH_OK)
    return Error{fmt::format("Connection failed: {}", ssh_get_error(s_))};
  // The program's own connect: one deadline for the lookup and every
  // address, and its texts. The session owns the socket from here on.
  auto connected = connect_tcp("terminal", conn.host, std::to_string(conn.port), Deadline(timeout, asked));
  if (!connected)
    return Error{fmt::format("Connection failed: {}", connected.error().text), connected.error().code};
  UniqueFd sock = std::move(*connected);
  socket_t fd = sock.get();
  if (ssh_options_set(s_, SSH_OPTIONS_FD, &fd) != SSH_OK)
    return Error{fmt::format("Connection failed: {}", ssh_get_error(s_))};
  // ssh_connect takes the descriptor before anything there can fail.
  (void)sock.release();
  if (ssh_connect(s_) != SSH_OK) return Error{fmt::format("Connection failed: {}", ssh_get_error(s_))};

  ssh_key key = nullptr;
  if (ssh_get_server_publickey(s_, &key) != SSH_OK)
    return Error{fmt::format("Connection failed: {}", ssh_get_error(s_))};
  char* b64 = nullptr;
  int rc = ssh_pki_export_pubkey_base64(key, &b64);
  ssh_key_free(key);
  Result<std::string> blob = Error{"no host key"};
  if (rc == SSH_OK) blob = base64_decode(b64);
  ssh_string_free_char(b64);
  if (!blob) return Error{"Connection failed: unreadable server host key"};
  std::string fp = fingerprint_text(*blob);
  std::string stored;
  HostKeyTrust trust = check_host_key(em, store, label, fp, &stored);
  if (!host_key_trusted(trust)) {
    if (trust == HostKeyTrust::StoreUnreadable) return Error{"Connection failed: " + stored};
    if (trust == HostKeyTrust::Changed)
      return Error{fmt::format(
          "Connection failed: the host key of {} has changed (stored {}, offered {}); not trusted", label,
          stored, fp)};
    return Error{fmt::format("Connection failed: Unknown server key for {} (not trusted)", label)};
  }
  return {};
}

namespace {
// Without a callback of its own a PEM key's decoder asks on the terminal or
// reads standard input (a command host's channel); this one never answers.
int refuse_passphrase_prompt(const char*, char*, std::size_t, int, int, void*) { return -1; }
}  // namespace

Result<ssh_key> decode_private_key(const std::string& text, const std::optional<SecretText>& passphrase) {
  ssh_key key = nullptr;
  const char* pass = passphrase && !passphrase->str().empty() ? passphrase->str().c_str() : nullptr;
  if (ssh_pki_import_privkey_base64(text.c_str(), pass, refuse_passphrase_prompt, nullptr, &key) == SSH_OK)
    return key;
  // The library gives no reason; tell an encrypted OpenSSH key from the rest.
  std::string error = "unsupported or damaged key";
  const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----", end = "-----END OPENSSH PRIVATE KEY-----";
  auto b = text.find(begin), e = text.find(end);
  if (b != std::string::npos && e != std::string::npos && e > b) {
    auto raw = base64_decode(std::string_view(text).substr(b + begin.size(), e - b - begin.size()));
    const std::string magic("openssh-key-v1\0", 15);
    if (raw && raw->size() >= 19 && raw->compare(0, 15, magic) == 0) {
      auto len = load_be32(*raw, 15);
      if (len <= raw->size() - 19 && raw->compare(19, len, "none") != 0)
        error = pass ? "the key is encrypted and the passphrase does not open it" : "the key is encrypted";
    }
    if (raw) secure_zero(*raw);
  }
  return Error{error};
}

std::string private_key_error_message(bool looks_encrypted, bool passphrase_given, const std::string& error) {
  if (looks_encrypted && passphrase_given)
    return "Could not decrypt the private key — check the key passphrase.";
  if (looks_encrypted)
    return "This private key is passphrase-protected — add its passphrase to the connection.";
  return fmt::format("Could not read the private key: {}", error);
}

namespace {
Result<void> accepted(int rc) {
  if (rc == SSH_AUTH_SUCCESS) return {};
  return Error{"Authentication failed", 0, kAuthRefused};
}
}  // namespace

Result<void> ssh_authenticate(ssh_session s, VaultConnection& conn, bool allow_none) {
  if (conn.auth_kind == "password") {
    SecretText pw(conn.secret ? conn.secret->str() : std::string());
    if (conn.secret) conn.secret->wipe();
    return accepted(ssh_userauth_password(s, nullptr, pw.str().c_str()));
  }
  if (conn.auth_kind == "none" && allow_none) return accepted(ssh_userauth_none(s, nullptr));
  if (conn.auth_kind == "key") {
    std::string text = conn.secret ? conn.secret->str() : std::string();
    auto key = decode_private_key(text, conn.key_passphrase);
    if (!key) {
      const std::string& error = key.error().text;
      bool encrypted = text.find("ENCRYPTED") != std::string::npos ||
                       to_lower_ascii(error).find("encrypt") != std::string::npos;
      bool given = conn.key_passphrase && !conn.key_passphrase->str().empty();
      secure_zero(text);
      return Error{private_key_error_message(encrypted, given, error), 0, kAuthKeyUnreadable};
    }
    secure_zero(text);
    int rc = ssh_userauth_publickey(s, nullptr, *key);
    ssh_key_free(*key);
    return accepted(rc);
  }
  return Error{fmt::format("Unknown auth method '{}'", conn.auth_kind), 0, kAuthUnknownMethod};
}

}  // namespace vx
