/*
 * Opens the vault's SQLite file, runs statements on it, tests it for damage, copies it as a whole
 * and keeps a small key and value table. A statement holds its first prepare or bind error until
 * it is stepped, so callers chain their binds and check once. Damage found by a step or an
 * integrity check is answered with a kind of its own, which lets callers tell it from other
 * failures. The handles are opened without SQLite's own mutex, so callers must keep each
 * connection to one thread at a time.
 */
#include "vault/db.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "util/atomic_save.hpp"
#include "util/json.hpp"
#include "util/os_error.hpp"

namespace vx {

namespace fs = std::filesystem;

// Clearing the handle makes a second call harmless, as when the destructor runs after an explicit
// close. The v2 form accepts statements that are still open and frees the connection once they are
// finalised.
void Db::close() {
  if (h_) sqlite3_close_v2(h_);
  h_ = nullptr;
}

// The statement keeps a reference to the Db, which must outlive it and stay in place. After a
// failed prepare the pointer stays null; later binds fail too, and finalising null does nothing.
Stmt::Stmt(const Db& db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &s_, nullptr) != SQLITE_OK)
    error_ = Error{db.error()};
}

void Stmt::check(int rc) {
  // Only the first error is kept, since failures after it are mostly its consequences.
  if (rc != SQLITE_OK && !error_) error_ = Error{db_.error()};
}

Stmt& Stmt::text(int i, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so callers may bind temporaries.
  check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  return *this;
}

Stmt& Stmt::blob(int i, const Bytes& v) {
  // A zero-length blob, not NULL, for an empty value
  check(sqlite3_bind_blob(s_, i, v.empty() ? "" : static_cast<const void*>(v.data()),
                          static_cast<int>(v.size()), SQLITE_TRANSIENT));
  return *this;
}

Stmt& Stmt::opt_blob(int i, const std::optional<Bytes>& v) {
  if (v) return blob(i, *v);
  check(sqlite3_bind_null(s_, i));
  return *this;
}

Stmt& Stmt::integer(int i, std::int64_t v) {
  check(sqlite3_bind_int64(s_, i, v));
  return *this;
}

Result<bool> Stmt::step() {
  if (error_) return *error_;
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The page offers its way out for this text.
  if (is_damage_code(sqlite3_extended_errcode(db_.get()))) return vault_damaged();
  return Error{db_.error()};
}

std::string Stmt::col_text(int i) const {
  // The text is fetched before its length, as the fetch may convert the value and change its size.
  // Building the string from that length keeps embedded NUL bytes, which load_connection_secret
  // looks for. NULL reads as an empty string.
  auto p = sqlite3_column_text(s_, i);
  int n = sqlite3_column_bytes(s_, i);
  return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}

std::optional<Bytes> Stmt::col_blob(int i) const {
  // SQLite gives a null pointer for a zero-length blob as well, so the type is what separates NULL
  // (none) from an empty value (empty Bytes).
  if (sqlite3_column_type(s_, i) == SQLITE_NULL) return std::nullopt;
  auto p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s_, i));
  int n = sqlite3_column_bytes(s_, i);
  return p ? Bytes(p, p + n) : Bytes();
}

std::string Db::error() const {
  if (!h_) return "out of memory";
  int err = sqlite3_system_errno(h_);
  // The mask strips the extended part of the code: 526 becomes 14, SQLITE_CANTOPEN.
  if ((sqlite3_errcode(h_) & 0xff) == SQLITE_CANTOPEN && err) {
    const char* file = sqlite3_db_filename(h_, "main");
    return fmt::format("Could not open {}: {}", file && *file ? file : "the vault", os_error_text(err));
  }
  return sqlite3_errmsg(h_);
}

namespace {

Result<Db> open_with(const fs::path& path, int flags) {
  sqlite3* h = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &h, flags, nullptr);
  // Ownership is taken before the result is tested, because a failed open usually still returns a
  // handle that must be closed.
  Db db(h);
  if (rc != SQLITE_OK) {
    // The system's reason where there is one (no descriptor left, no
    // permission): the library's own words name neither it nor the file.
    int err = h ? sqlite3_system_errno(h) : 0;
    std::string why = err ? os_error_text(err) : h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
    return Error{fmt::format("Could not open {}: {}", path.string(), why), err};
  }
  // A lock held by another connection is waited for up to 5000 ms before a call fails as busy.
  sqlite3_busy_timeout(h, 5000);
  return db;
}

}  // namespace

Result<Db> open_vault_db(const fs::path& path) {
  // O_EXCL makes this fail for a file that exists, which keeps its content and mode. Other
  // failures are not reported here but show in the open below. SQLite takes the new empty file as
  // an empty database.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  return open_with(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

Result<Db> open_db_readonly(const fs::path& path) {
  return open_with(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
}

Result<Db> open_db_existing(const fs::path& path) {
  return open_with(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
}

bool is_damage_code(int rc) {
  // Extended codes carry the primary one in the low byte: 779, a corrupt index, becomes 11,
  // SQLITE_CORRUPT.
  rc &= 0xff;
  return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

Result<bool> is_damaged(const Db& db) {
  sqlite3_stmt* s = nullptr;
  // The argument 1 stops the check at its first finding. A sound file gives the single row "ok",
  // so a row with any other text means damage, and no row means the check itself failed. The text
  // belongs to the statement and is compared before finalising.
  int rc = sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check(1)", -1, &s, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  bool ok = rc == SQLITE_ROW && sqlite3_column_text(s, 0) &&
            std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "ok";
  sqlite3_finalize(s);
  if (ok) return false;
  if (rc == SQLITE_ROW || is_damage_code(sqlite3_extended_errcode(db.get()))) return true;
  return Error{db.error()};
}

Result<void> require_sound(const Db& db) {
  auto damaged = is_damaged(db);
  if (!damaged) return damaged.error();
  if (*damaged) return vault_damaged();
  return {};
}

Result<void> require_sound_file(const Db& db) {
  const char* file = sqlite3_db_filename(db.get(), "main");
  // A database without a file, such as one in memory, has nothing to reopen and is checked through
  // its own connection.
  if (!file || !*file) return require_sound(db);
  auto own = open_db_existing(file);
  if (!own) return own.error();
  // This reads the whole file, and on_vault does it before every write, so the cost of a save
  // grows with the vault.
  return require_sound(*own);
}

Result<std::string> database_image(const fs::path& path) {
  auto opened = open_db_existing(path);
  if (!opened) return opened.error();
  Db& src = *opened;
  // A copy reads pages, not rows: what SQLite cannot make sense of would go
  // out as it is.
  if (auto sound = require_sound(src); !sound) return sound.error();
  // The copy is made in memory with the source's page size (an in-memory
  // destination cannot change its own once the copy has begun).
  std::int64_t page_size = 0;
  {
    // The inner scope finalises this statement before the copy starts.
    Stmt ps(src, "PRAGMA page_size");
    auto row = ps.step();
    if (!row) {
      // A failure to prepare is kept as plain text without the damaged kind, so the code is looked
      // at here as well.
      if (is_damage_code(sqlite3_extended_errcode(src.get()))) return vault_damaged();
      return Error{src.error()};
    }
    if (*row) page_size = ps.col_int(0);
  }
  sqlite3* mem_handle = nullptr;
  int rc = sqlite3_open_v2(":memory:", &mem_handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Db mem(mem_handle);
  if (rc != SQLITE_OK) return Error{mem.error()};
  std::string pragma = fmt::format("PRAGMA page_size = {}", page_size);
  // The result is not tested: if the page sizes still differ, the backup step below fails and its
  // code is answered.
  sqlite3_exec(mem.get(), pragma.c_str(), nullptr, nullptr, nullptr);
  sqlite3_backup* backup = sqlite3_backup_init(mem.get(), "main", src.get(), "main");
  if (!backup) return Error{mem.error()};
  // Minus one copies every page in a single step, so no other writer can change the source midway.
  // The backup is finished before the code is tested, which releases it on every path.
  rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) {
    if (is_damage_code(rc)) return vault_damaged();
    return Error{sqlite3_errstr(rc)};
  }
  sqlite3_int64 size = 0;
  // With flags of 0 SQLite returns a buffer of its own making, which must be released with
  // sqlite3_free once copied.
  unsigned char* bytes = sqlite3_serialize(mem.get(), "main", &size, 0);
  if (!bytes) {
    if (size == 0) return std::string();  // a database without pages
    return Error{"out of memory"};
  }
  std::string image(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  sqlite3_free(bytes);
  return image;
}

Result<fs::path> vault_db_path(const App& app) {
  auto data = app_data_dir(app);
  if (!data) return Error{fmt::format("no app data dir: {}", data.error().text)};
  fs::path dir = std::move(*data);
  std::error_code ec;
  // The error code is dropped; a directory that could not be made shows when the file in it is
  // opened.
  fs::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
  // Copies cut short by a killed process (import, its backup copy).
  remove_stale_temporaries(dir.string(), {"vault.db", "vault.db.bak"});
  return dir / "vault.db";
}

void set_owner_only_permissions(const fs::path& path) { ::chmod(path.c_str(), 0600); }

Result<void> vault_open_schema(const Db& db) {
  static const char* kSchema =
      "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value BLOB);"
      "CREATE TABLE IF NOT EXISTS connections (id TEXT PRIMARY KEY, name TEXT NOT NULL, protocol TEXT NOT "
      "NULL, "
      "host TEXT NOT NULL, port INTEGER NOT NULL, username TEXT NOT NULL, auth_kind TEXT NOT NULL, "
      "secret_nonce BLOB, secret_ct BLOB, key_pass_nonce BLOB, key_pass_ct BLOB, updated_at INTEGER NOT "
      "NULL);"
      "CREATE TABLE IF NOT EXISTS backups (id TEXT PRIMARY KEY, connection_id TEXT NOT NULL, "
      "config_text TEXT NOT NULL, created_at INTEGER NOT NULL);";
  // Each table is created only if missing, so this can run on a new file and on a filled one
  // alike.
  if (sqlite3_exec(db.get(), kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return Error{db.error()};
  // Older files lack the passphrase columns; on current ones these fail harmlessly.
  sqlite3_exec(db.get(), "ALTER TABLE connections ADD COLUMN key_pass_nonce BLOB", nullptr, nullptr, nullptr);
  // Rows that were there before get NULL in an added column, which open_optional_secret reads as
  // no passphrase.
  sqlite3_exec(db.get(), "ALTER TABLE connections ADD COLUMN key_pass_ct BLOB", nullptr, nullptr, nullptr);
  return {};
}

// An absent key answers none, while a value of any other type than blob, NULL included, is an
// error. An empty blob comes back as empty Bytes.
Result<std::optional<Bytes>> read_meta_value(const Db& db, std::string_view key) {
  Stmt st(db, "SELECT value FROM meta WHERE key = ?1");
  st.text(1, key);
  auto row = st.step();
  if (!row) return row.error();
  if (!*row) return std::optional<Bytes>();
  int type = st.col_type(0);
  if (type != SQLITE_BLOB) return Error{fmt::format("meta value `{}` is not stored as a blob", key)};
  return st.col_blob(0);
}

// Numbers are stored as decimal digits in a blob. A malformed or too large value answers none,
// just like a missing key; only a failed read or a wrong column type is an error.
Result<std::optional<std::uint32_t>> read_meta_number(const Db& db, std::string_view key) {
  using Number = std::optional<std::uint32_t>;
  auto read = read_meta_value(db, key);
  if (!read) return read.error();
  auto& v = *read;
  if (!v) return Number();
  std::string_view s(reinterpret_cast<const char*>(v->data()), v->size());
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  // Ten digits are enough for 4294967295 and keep the 64-bit sum from overflowing. "+19456" gives
  // 19456, whereas "4294967296" passes this test and is refused by the range check after the loop.
  if (s.empty() || s.size() > 10) return Number();
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return Number();
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > 0xffffffffull) return Number();
  return Number(static_cast<std::uint32_t>(n));
}

Result<void> write_meta_value(const Db& db, std::string_view key, const Bytes& value) {
  // An existing key has its value replaced. The value must be bound as a blob, because
  // read_meta_value refuses text.
  Stmt st(db, "INSERT OR REPLACE INTO meta(key, value) VALUES (?1, ?2)");
  st.text(1, key).blob(2, value);
  return st.run();
}

}  // namespace vx
