#pragma once
// The vault file: its path, the SQLite handle and the meta table.
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/app.hpp"
#include "util/result.hpp"
#include "vault/crypto.hpp"

namespace vx {

// An open database; closed when dropped.
class Db {
 public:
  Db() = default;
  explicit Db(sqlite3* h) : h_(h) {}
  Db(Db&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Db& operator=(Db&& o) noexcept {
    if (this != &o) {
      close();
      h_ = std::exchange(o.h_, nullptr);
    }
    return *this;
  }
  ~Db() { close(); }
  sqlite3* get() const { return h_; }
  // The library's words, or for a file it could not open (the database's
  // or its journal's) the file and the system's reason.
  std::string error() const;
  void close();

 private:
  sqlite3* h_ = nullptr;
};

// A prepared statement with bound parameters; finalised when dropped. The
// first failure to prepare or bind is kept and answered by step and run.
class Stmt {
 public:
  Stmt(const Db& db, std::string_view sql);
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& text(int i, std::string_view v);
  Stmt& blob(int i, const Bytes& v);
  Stmt& opt_blob(int i, const std::optional<Bytes>& v);
  Stmt& integer(int i, std::int64_t v);
  // True for a row, false when done; or the database's text
  // (kVaultDamaged for a file SQLite finds damaged).
  Result<bool> step();
  // Calls `on_row` for each row, with the columns readable meanwhile.
  template <class F>
  Result<void> each_row(F&& on_row) {
    for (;;) {
      auto row = step();
      if (!row) return row.error();
      if (!*row) return {};
      on_row();
    }
  }
  Result<void> run() {
    return each_row([] {});
  }
  std::string col_text(int i) const;
  std::int64_t col_int(int i) const { return sqlite3_column_int64(s_, i); }
  int col_type(int i) const { return sqlite3_column_type(s_, i); }
  std::optional<Bytes> col_blob(int i) const;

 private:
  void check(int rc);
  const Db& db_;
  sqlite3_stmt* s_ = nullptr;
  std::optional<Error> error_;
};

// Opens (read-write, create) a vault file. A missing file is created with
// mode 0600 first, so it is never readable by others.
Result<Db> open_vault_db(const std::filesystem::path& path);
// Opens read-only, never creating anything.
Result<Db> open_db_readonly(const std::filesystem::path& path);

// Opens read-write a file that must exist already (a hot journal beside it
// is rolled back on the first read).
Result<Db> open_db_existing(const std::filesystem::path& path);

// The text for a vault file SQLite finds damaged, the kind its Error
// carries, and the SQLite codes that say so.
inline constexpr const char* kVaultDamaged = "Vault file is damaged";
inline constexpr int kVaultDamagedKind = 1;
inline Error vault_damaged() { return Error{kVaultDamaged, 0, kVaultDamagedKind}; }
bool is_damage_code(int rc);

// Whether SQLite finds the file damaged: PRAGMA integrity_check over every
// page, index and constraint, or a damage code on the way. Other failures
// (a busy or unreadable file) answer the database's text.
Result<bool> is_damaged(const Db& db);
// vault_damaged() when is_damaged.
Result<void> require_sound(const Db& db);
// require_sound on the file behind `db` through a connection of its own, so
// that pages `db` holds in its cache cannot hide damage on the disk.
Result<void> require_sound_file(const Db& db);

// The whole database at `path` as one consistent image, read through SQLite
// (its journal honoured), ready to be written out as a file. Or the
// database's text, or vault_damaged() for a file that is_damaged or that
// SQLite cannot read as a whole.
Result<std::string> database_image(const std::filesystem::path& path);

// app_data_dir/vault.db; creates the directory (0700), ignoring failures.
// Or "no app data dir: {}".
Result<std::filesystem::path> vault_db_path(const App& app);
void set_owner_only_permissions(const std::filesystem::path& path);

Result<void> vault_open_schema(const Db& db);
Result<std::optional<Bytes>> read_meta_value(const Db& db, std::string_view key);
Result<std::optional<std::uint32_t>> read_meta_number(const Db& db, std::string_view key);
Result<void> write_meta_value(const Db& db, std::string_view key, const Bytes& value);
inline Bytes to_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace vx
