// Copying the vault file out and bringing one in. Every write goes through
// the atomic save, so a failure never leaves a truncated file behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "util/atomic_save.hpp"
#include "util/command_error.hpp"
#include "util/fd.hpp"
#include "vault/vault.hpp"

namespace vx {

namespace fs = std::filesystem;

namespace {

// Copies `src` into a fresh temporary beside `dest` and renames it over
// `dest`. The result has exactly `mode`. Errors name the file.
Result<void> copy_replace(const fs::path& src, const fs::path& dest, mode_t mode) {
  auto unreadable = [&](int err) {
    return Error{fmt::format("Could not read {}: {}", src.string(), save_error_text(err)), err};
  };
  UniqueFd in{::open(src.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.get() < 0) return unreadable(errno);
  SaveOptions opts;
  opts.mode = mode;
  opts.exact_mode = true;
  auto out = AtomicFile::open(dest.string(), opts);
  if (!out) return out.error();
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unreadable(errno);
    }
    if (n == 0) break;
    if (auto written = (*out)->write(std::string_view(buf, static_cast<std::size_t>(n))); !written)
      return written;
  }
  return (*out)->commit();
}

// Writes `bytes` as the new content of `dest` (own temporary, renamed over
// it) with exactly `mode`. Errors name the file.
Result<void> write_replace(const fs::path& dest, const std::string& bytes, mode_t mode) {
  SaveOptions opts;
  opts.mode = mode;
  opts.exact_mode = true;
  return save_file_atomically(dest.string(), bytes, opts);
}

bool same_file(const fs::path& a, const fs::path& b) {
  struct stat sa = {};
  struct stat sb = {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool names_vault(const fs::path& dest, const fs::path& vault) {
  if (dest == vault || dest.lexically_normal() == vault.lexically_normal()) return true;
  if (same_file(dest, vault)) return true;
  // A path that does not exist yet may still lead to the vault through
  // links in its directories.
  std::error_code e1, e2;
  auto a = fs::weakly_canonical(dest, e1), b = fs::weakly_canonical(vault, e2);
  return !e1 && !e2 && a == b;
}

Result<void> export_to(VaultState& state, const fs::path& vault, const fs::path& dest) {
  if (names_vault(dest, vault)) return Error{"Export destination is the vault itself"};
  std::lock_guard lk(state.mutex);
  // Through SQLite, not the file's bytes: a write cut short leaves its
  // journal beside the file, and only SQLite knows what it undoes.
  auto image = database_image(vault);
  if (!image) return image.error();
  return write_replace(dest, *image, 0600);
}

Result<void> require_vault_exists(const fs::path& vault) {
  struct stat st = {};
  if (::stat(vault.c_str(), &st) != 0) return Error{"No vault to export yet"};
  return {};
}

// Whether the readable database at `path` has the vault's tables and header.
Result<bool> has_vault_tables(const fs::path& path) {
  auto db = open_db_readonly(path);
  if (!db) return db.error();
  Stmt tables(*db,
              "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('meta', 'connections', "
              "'backups')");
  auto row = tables.step();
  if (!row) return row.error();
  if (!*row || tables.col_int(0) != 3) return false;
  for (const char* key : {"salt", "verifier_nonce", "verifier_ct"}) {
    auto value = read_meta_value(*db, key);
    if (!value) return value.error();
    if (!*value) return false;
  }
  return true;
}

}  // namespace

// Succeeds when `path` is an SQLite database with the vault's tables and
// its header. Each refusal names the file and the reason: unreadable (with
// the system's reason), a folder, not a vault, damaged.
Result<void> check_vault_file(const fs::path& path) {
  const std::string shown = path.string();
  auto unreadable = [&](int err) {
    return Error{fmt::format("Could not read {}: {}", shown, save_error_text(err)), err};
  };
  const Error not_vault{fmt::format("{} is not a Vextorin vault file", shown)};
  struct stat st = {};
  if (::stat(path.c_str(), &st) != 0) return unreadable(errno);
  if (S_ISDIR(st.st_mode)) return Error{fmt::format("{} is a folder, not a vault file", shown)};
  if (!S_ISREG(st.st_mode)) return not_vault;
  // Read by the user itself first: SQLite would call any refusal "not a database".
  UniqueFd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.get() < 0) return unreadable(errno);
  static constexpr std::string_view kMagic{"SQLite format 3\0", 16};
  char head[16] = {};
  ssize_t n = ::read(fd.get(), head, sizeof head);
  if (n < 0) return unreadable(errno);
  if (std::string_view(head, static_cast<std::size_t>(n)) != kMagic) return not_vault;
  const Error damaged{fmt::format("{} is a damaged vault file", shown)};
  // A file the system could not open (no descriptor left) is not damaged.
  auto tables = has_vault_tables(path);
  if (!tables) return tables.error().code ? tables.error() : damaged;
  if (!*tables) return not_vault;
  auto db = open_db_readonly(path);
  if (!db) return db.error().code ? db.error() : damaged;
  auto broken = is_damaged(*db);
  if (!broken || *broken) return damaged;
  return {};
}

// `src` has passed check_vault_file.
static Result<void> import_from(VaultState& state, const fs::path& vault, const fs::path& src) {
  std::lock_guard lk(state.mutex);
  // From here on the vault is locked, whatever the outcome.
  std::shared_ptr<UnlockedVault> old = std::exchange(state.unlocked, nullptr);
  old.reset();
  if (same_file(src, vault)) return {};  // importing the vault onto itself changes nothing
  struct stat st = {};
  if (::stat(vault.c_str(), &st) == 0) {
    fs::path bak = vault;
    bak.replace_extension("db.bak");
    // A consistent copy as for an export; a file SQLite cannot read is kept
    // as it is, so an import can still replace a damaged vault.
    auto image = database_image(vault);
    Result<void> kept;
    if (image)
      kept = write_replace(bak, *image, st.st_mode & 07777);
    else if (image.error().kind == kVaultDamagedKind)
      kept = copy_replace(vault, bak, st.st_mode & 07777);
    else
      kept = image.error();
    if (!kept) return kept;
  }
  std::string tmp = vault.string();
  // Journals of the old file must not roll back into the new one.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) ::unlink((tmp + suffix).c_str());
  return copy_replace(src, vault, 0600);
}

namespace {

Json export_vault(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<VaultState>();
  fs::path dest = command_arg_string(inv, "dest", Nul::Refused);
  fs::path vault = value_or_throw(vault_db_path(*app));
  value_or_throw(require_vault_exists(vault));
  value_or_throw(export_to(state, vault, dest));
  return nullptr;
}

Json vault_export_dialog(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<VaultState>();
  fs::path vault = value_or_throw(vault_db_path(*app));
  value_or_throw(require_vault_exists(vault));
  std::string title = command_arg_optional_string(inv, "title", Nul::Refused).value_or("Export Vault");
  auto chosen = value_or_throw(app->desktop().save_dialog(title, "vextorin-vault.db", {}));
  if (!chosen) return false;
  value_or_throw(export_to(state, vault, *chosen));
  return true;
}

Json import_vault(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<VaultState>();
  fs::path src = command_arg_string(inv, "src", Nul::Refused);
  value_or_throw(check_vault_file(src));
  fs::path vault = value_or_throw(vault_db_path(*app));
  value_or_throw(import_from(state, vault, src));
  return nullptr;
}

Json vault_import_dialog(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& state = inv.state<VaultState>();
  std::string title = command_arg_optional_string(inv, "title", Nul::Refused).value_or("Import Vault");
  auto chosen = value_or_throw(app->desktop().open_dialog(title, {}));
  if (!chosen) return false;
  value_or_throw(check_vault_file(*chosen));
  fs::path vault = value_or_throw(vault_db_path(*app));
  value_or_throw(import_from(state, vault, *chosen));
  return true;
}

}  // namespace

void register_vault_transfer_commands(Catalogue& c) {
  c.quick("export_vault", export_vault).args({arg::text("dest")});
  c.task("vault_export_dialog", vault_export_dialog).args({arg::opt(arg::text("title"))});
  c.quick("import_vault", import_vault).args({arg::text("src")});
  c.task("vault_import_dialog", vault_import_dialog).args({arg::opt(arg::text("title"))});
}

}  // namespace vx
