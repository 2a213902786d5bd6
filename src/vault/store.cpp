// vault_status, vault_init, vault_unlock, vault_lock.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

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

// The outcome of work on the vault's connection; a failure SQLite reports as
// damage becomes the damaged text, so the page can offer its way out.
template <typename T>
Result<T> damage_as_text(const Db& db, Result<T> r) {
  if (!r && is_damage_code(sqlite3_extended_errcode(db.get()))) return vault_damaged();
  return r;
}

// Opens the vault file for init/unlock: 0600, found sound, schema applied.
Result<Db> open_for_keys(const App& app) {
  auto path = vault_db_path(app);
  if (!path) return path.error();
  auto db = open_vault_db(*path);
  if (!db) return db.error();
  set_owner_only_permissions(*path);
  if (auto sound = require_sound(*db); !sound) return sound.error();
  if (auto schema = damage_as_text(*db, vault_open_schema(*db)); !schema) return schema.error();
  return db;
}

// Records how the key was derived, so every later unlock derives it alike.
Result<void> write_kdf_meta(const Db& db, std::uint32_t m_cost_kib, std::uint32_t passes,
                            std::uint32_t lanes) {
  for (auto [key, value] :
       {std::pair{"kdf_algo", std::string("argon2id")}, std::pair{"kdf_m_cost", std::to_string(m_cost_kib)},
        std::pair{"kdf_t_cost", std::to_string(passes)}, std::pair{"kdf_p_cost", std::to_string(lanes)}})
    if (auto written = write_meta_value(db, key, to_bytes(value)); !written) return written;
  return {};
}

// Runs `check`; once it has passed, the vault stays unlocked with `key` on
// `db`. The caller's copy of the key is wiped either way.
template <typename F>
Result<void> keep_unlocked(VaultState& state, VaultKey& key, Db& db, F&& check) {
  struct Wipe {
    VaultKey& key;
    ~Wipe() { secure_zero(key.data(), key.size()); }
  } wipe{key};
  if (Result<void> checked = check(); !checked) return checked;
  store_unlocked(state, std::make_shared<UnlockedVault>(key, std::move(db)));
  return {};
}

struct FileStatus {
  bool exists = false;
  bool damaged = false;
};

// Whether the file holds a vault, and whether SQLite finds it damaged.
Result<FileStatus> probe_vault_file(const fs::path& path) {
  FileStatus out;
  struct stat st = {};
  if (::stat(path.c_str(), &st) != 0) return out;
  auto opened = open_vault_db(path);
  if (!opened) return opened.error();
  Db& db = *opened;
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db.get(), "SELECT 1 FROM meta WHERE key = 'salt'", -1, &s, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  sqlite3_finalize(s);
  out.exists = rc == SQLITE_ROW;
  out.damaged = is_damage_code(rc);
  // The header can read well while other pages are lost.
  // A check that cannot run (a busy or unreadable file) is no sign of damage.
  if (!out.damaged) {
    auto damaged = is_damaged(db);
    out.damaged = damaged && *damaged;
  }
  return out;
}

Json vault_status(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<VaultState>();
  FileStatus file = value_or_throw(probe_vault_file(value_or_throw(vault_db_path(*app))));
  bool unlocked;
  {
    std::lock_guard lk(state.mutex);
    unlocked = state.unlocked != nullptr;
  }
  Json status{{"exists", file.exists}, {"unlocked", unlocked}};
  if (file.damaged) status["damaged"] = true;
  return status;
}

// The name a damaged vault file is kept under: its own name, "damaged" and
// the local date and time, with a number added should that name be taken.
std::string aside_name(int attempt) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string name = fmt::format("vault.db.damaged-{}", stamp);
  if (attempt > 0) name += fmt::format("-{}", attempt + 1);
  return name;
}

// Moves a damaged vault file aside (renamed, never removed) with the journal
// files that belong to it, so a new vault can be made. Answers the name it
// is kept under.
Json vault_move_aside(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<VaultState>();
  fs::path path = value_or_throw(vault_db_path(*app));
  std::lock_guard lk(state.mutex);
  FileStatus file = value_or_throw(probe_vault_file(path));
  struct stat st = {};
  if (::stat(path.c_str(), &st) != 0) throw CommandError("No vault file to move aside");
  if (!file.damaged) throw CommandError("Vault file is not damaged");
  // Its connection must not outlive the file it was opened on.
  std::shared_ptr<UnlockedVault> old = std::exchange(state.unlocked, nullptr);
  old.reset();
  fs::path dir = path.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = aside_name(attempt);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, (dir / name).c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) continue;
      throw CommandError::os(errno);
    }
    // A journal left beside the old name would be played into the new vault.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      fs::path from = path.string() + suffix, to = (dir / name).string() + suffix;
      if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0 && errno != ENOENT)
        throw CommandError::os(errno);
    }
    return name;
  }
  throw CommandError::os(EEXIST);
}

Json vault_init(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<VaultState>();
  SecretText master(command_arg_string(inv, "master"));
  if (count_code_points(master.str()) < kMinMasterChars)
    throw CommandError("Master password must be at least 12 characters");
  Db db = value_or_throw(open_for_keys(*app));
  if (value_or_throw(damage_as_text(db, read_meta_value(db, "salt"))))
    throw CommandError("Vault already exists — unlock it instead");
  Bytes salt = value_or_throw(random_bytes(16));
  VaultKey key = value_or_throw(
      derive_vault_key(master.str(), salt, kDefaultKdfMemoryKiB, kDefaultKdfPasses, kDefaultKdfLanes));
  value_or_throw(keep_unlocked(state, key, db, [&]() -> Result<void> {
    auto verifier = vault_encrypt(key, kVerifierText);
    if (!verifier) return verifier.error();
    for (auto [name, value] : {std::pair{"salt", &salt}, std::pair{"verifier_nonce", &verifier->nonce},
                               std::pair{"verifier_ct", &verifier->ciphertext}})
      if (auto written = write_meta_value(db, name, *value); !written) return written;
    return write_kdf_meta(db, kDefaultKdfMemoryKiB, kDefaultKdfPasses, kDefaultKdfLanes);
  }));
  return nullptr;
}

Json vault_unlock(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<VaultState>();
  SecretText master(command_arg_string(inv, "master"));
  Db db = value_or_throw(open_for_keys(*app));
  auto salt = value_or_throw(damage_as_text(db, read_meta_value(db, "salt")));
  if (!salt) throw CommandError("Vault not initialised");
  auto nonce = value_or_throw(read_meta_value(db, "verifier_nonce"));
  auto ct = value_or_throw(read_meta_value(db, "verifier_ct"));
  if (!nonce || !ct) throw CommandError("Vault corrupt");
  auto algo = value_or_throw(read_meta_value(db, "kdf_algo"));
  if (algo && *algo != to_bytes("argon2id"))
    throw CommandError("This vault uses an unsupported key derivation — was it created by a newer version?");
  std::uint32_t m = value_or_throw(read_meta_number(db, "kdf_m_cost")).value_or(kDefaultKdfMemoryKiB);
  std::uint32_t t = value_or_throw(read_meta_number(db, "kdf_t_cost")).value_or(kDefaultKdfPasses);
  std::uint32_t p = value_or_throw(read_meta_number(db, "kdf_p_cost")).value_or(kDefaultKdfLanes);
  VaultKey key = value_or_throw(derive_vault_key(master.str(), *salt, m, t, p));
  value_or_throw(keep_unlocked(state, key, db, [&]() -> Result<void> {
    auto plain = vault_decrypt(key, *nonce, *ct);
    if (!plain) return plain.error();
    bool match = *plain == to_bytes(kVerifierText);
    secure_zero(*plain);
    if (!match) return Error{"Wrong master password"};
    if (!algo) return write_kdf_meta(db, m, t, p);
    return {};
  }));
  return nullptr;
}

Json vault_lock(Invocation& inv) {
  drop_unlocked_vault(inv.state<VaultState>());
  return nullptr;
}

}  // namespace

void drop_unlocked_vault(VaultState& state) { store_unlocked(state, nullptr); }

void register_vault_store_commands(Catalogue& c) {
  c.quick("vault_status", vault_status);
  c.task("vault_init", vault_init).args({arg::text("master")});
  c.task("vault_unlock", vault_unlock).args({arg::text("master")});
  c.quick("vault_lock", vault_lock);
  c.quick("vault_move_aside", vault_move_aside);
}

}  // namespace vx
