#pragma once
// What other areas use of the vault: the unlocked vault and the one way to
// get a connection with its secrets in the clear.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "vault/crypto.hpp"
#include "vault/db.hpp"

namespace vx {

// Held by VaultState while unlocked. Dropping it closes the database and
// then zeroes the key.
struct UnlockedVault {
  UnlockedVault(VaultKey k, Db d) : key(k), db(std::move(d)) {}
  ~UnlockedVault() {
    db.close();
    secure_zero(key.data(), key.size());
  }
  UnlockedVault(const UnlockedVault&) = delete;
  UnlockedVault& operator=(const UnlockedVault&) = delete;
  VaultKey key;
  Db db;
};

struct VaultState {
  std::mutex mutex;
  std::shared_ptr<UnlockedVault> unlocked;  // null: locked
};

// A saved connection with its secrets opened; they are zeroed when dropped.
struct VaultConnection {
  std::string protocol;
  std::string host;
  std::uint16_t port = 0;
  std::string username;
  std::string auth_kind;
  std::optional<SecretText> secret;
  std::optional<SecretText> key_passphrase;
};

// Or "Vault is locked", "Connection not found" or the database's text.
Result<VaultConnection> load_connection_secret(VaultState& state, const std::string& connection_id);

// Succeeds when the file is an SQLite database with the vault's tables and
// header; a refusal names the file and why it is no vault to import.
Result<void> check_vault_file(const std::filesystem::path& path);

// Drops the unlocked vault, if any (lock, import).
void drop_unlocked_vault(VaultState& state);

}  // namespace vx
