// vault_status, vault_init, vault_unlock, vault_lock.
#include <sys/stat.h>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "util/command_error.hpp"
#include "util/utf8.hpp"
#include "vault/vault.hpp"

namespace vx {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMinMasterChars = 12;

void store_unlocked(VaultState& state, std::shared_ptr<UnlockedVault> v) {
  std::shared_ptr<UnlockedVault> old;
  {
    std::lock_guard lk(state.mutex);
    old = std::exchange(state.unlocked, std::move(v));
  }
}

// Opens the vault file for init/unlock: 0600, schema applied.
Db open_for_keys(const App& app) {
  fs::path path = vault_db_path(app);
  Db db = open_vault_db(path);
  set_owner_only_permissions(path);
  vault_open_schema(db);
  return db;
}

Json vault_status(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<VaultState>("state");
  fs::path path = vault_db_path(*app);
  bool exists = false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    Db db = open_vault_db(path);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT 1 FROM meta WHERE key = 'salt'", -1, &s, nullptr) == SQLITE_OK)
      exists = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_finalize(s);
  }
  bool unlocked;
  {
    std::lock_guard lk(state.mutex);
    unlocked = state.unlocked != nullptr;
  }
  return Json{{"exists", exists}, {"unlocked", unlocked}};
}

Json vault_init(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<VaultState>("state");
  SecretText master(command_arg_string(inv, "master"));
  if (count_code_points(master.str()) < kMinMasterChars)
    throw CommandError("Master password must be at least 12 characters");
  Db db = open_for_keys(*app);
  if (read_meta_value(db, "salt")) throw CommandError("Vault already exists — unlock it instead");
  Bytes salt = random_bytes(16);
  VaultKey key =
      derive_vault_key(master.str(), salt, kDefaultKdfMemoryKiB, kDefaultKdfPasses, kDefaultKdfLanes);
  try {
    Sealed verifier = vault_encrypt(key, kVerifierText);
    write_meta_value(db, "salt", salt);
    write_meta_value(db, "verifier_nonce", verifier.nonce);
    write_meta_value(db, "verifier_ct", verifier.ciphertext);
    write_meta_value(db, "kdf_algo", to_bytes("argon2id"));
    write_meta_value(db, "kdf_m_cost", to_bytes(std::to_string(kDefaultKdfMemoryKiB)));
    write_meta_value(db, "kdf_t_cost", to_bytes(std::to_string(kDefaultKdfPasses)));
    write_meta_value(db, "kdf_p_cost", to_bytes(std::to_string(kDefaultKdfLanes)));
  } catch (...) {
    secure_zero(key.data(), key.size());
    throw;
  }
  store_unlocked(state, std::make_shared<UnlockedVault>(key, std::move(db)));
  secure_zero(key.data(), key.size());
  return nullptr;
}

Json vault_unlock(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<VaultState>("state");
  SecretText master(command_arg_string(inv, "master"));
  Db db = open_for_keys(*app);
  auto salt = read_meta_value(db, "salt");
  if (!salt) throw CommandError("Vault not initialised");
  auto nonce = read_meta_value(db, "verifier_nonce");
  auto ct = read_meta_value(db, "verifier_ct");
  if (!nonce || !ct) throw CommandError("Vault corrupt");
  auto algo = read_meta_value(db, "kdf_algo");
  if (algo && *algo != to_bytes("argon2id"))
    throw CommandError("This vault uses an unsupported key derivation — was it created by a newer version?");
  std::uint32_t m = read_meta_number(db, "kdf_m_cost").value_or(kDefaultKdfMemoryKiB);
  std::uint32_t t = read_meta_number(db, "kdf_t_cost").value_or(kDefaultKdfPasses);
  std::uint32_t p = read_meta_number(db, "kdf_p_cost").value_or(kDefaultKdfLanes);
  VaultKey key = derive_vault_key(master.str(), *salt, m, t, p);
  try {
    Bytes plain = vault_decrypt(key, *nonce, *ct);
    bool match = plain == to_bytes(kVerifierText);
    secure_zero(plain);
    if (!match) throw CommandError("Wrong master password");
    if (!algo) {
      write_meta_value(db, "kdf_algo", to_bytes("argon2id"));
      write_meta_value(db, "kdf_m_cost", to_bytes(std::to_string(m)));
      write_meta_value(db, "kdf_t_cost", to_bytes(std::to_string(t)));
      write_meta_value(db, "kdf_p_cost", to_bytes(std::to_string(p)));
    }
  } catch (...) {
    secure_zero(key.data(), key.size());
    throw;
  }
  store_unlocked(state, std::make_shared<UnlockedVault>(key, std::move(db)));
  secure_zero(key.data(), key.size());
  return nullptr;
}

Json vault_lock(Invocation& inv) {
  drop_unlocked_vault(inv.state<VaultState>("state"));
  return nullptr;
}

}  // namespace

void drop_unlocked_vault(VaultState& state) { store_unlocked(state, nullptr); }

void register_vault_store_commands(Catalogue& c) {
  c.quick("vault_status", vault_status);
  c.task("vault_init", vault_init);
  c.task("vault_unlock", vault_unlock);
  c.quick("vault_lock", vault_lock);
}

}  // namespace vx
