/*
 * Gives the vault's tests an application with the vault commands registered, plus helpers that
 * look at the vault file behind the application's back. SetUp starts the application and init
 * makes a vault; tests then go on through commands, while sql and content open SQLite connections
 * of their own. Comparing by content rather than by bytes lets a test equate two copies whose
 * pages are laid out differently.
 */
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "testkit/app_data_test.hpp"
#include "vault/vault.hpp"

namespace vx {
void register_vault_commands(Catalogue& c);
}

namespace vx::vaulttest {

namespace fs = std::filesystem;
inline const char* kMaster = testkit::kTestMaster;

// The vault's commands on an application whose data folder is fresh.
class VaultTest : public testkit::AppDataTest {
 protected:
  void SetUp() override { start(register_vault_commands, "vx-vault"); }
  fs::path dir() const { return data_dir(); }
  fs::path vault() const { return dir() / "vault.db"; }
  void init() { init_vault(); }
  // Runs SQL on a file directly (to damage or inspect it).
  static void sql(const fs::path& file, const std::string& text) {
    sqlite3* db = nullptr;
    // A failed open ends this helper alone; the calling test carries on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &msg);
    EXPECT_EQ(rc, SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
  }
  // Every row of the vault's tables, as text: equal for two files that hold
  // the same vault, whatever their bytes.
  static std::string content(const fs::path& file) {
    std::string out;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const char* table : {"meta", "connections", "backups"}) {
      std::string q = fmt::format("SELECT * FROM {} ORDER BY 1", table);
      sqlite3_stmt* st = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      out += fmt::format("[{}]\n", table);
      while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
          auto p = static_cast<const char*>(sqlite3_column_blob(st, i));
          // The byte count keeps data that follows a NUL. A NULL column and an empty one both come
          // out as nothing.
          out += std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i))) + "|";
        }
        out += "\n";
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  }
  static unsigned mode_of(const fs::path& p) {
    struct stat st = {};
    ::stat(p.c_str(), &st);
    // A path that cannot be examined leaves st zeroed, so the answer is 0.
    return st.st_mode & 0777;
  }
  Json conn(const std::string& name, Json id = nullptr) {
    Json c{{"name", name}, {"protocol", "ssh"},   {"host", "10.0.0.1"},
           {"port", 22},   {"username", "admin"}, {"authKind", "password"}};
    // A null id is left out, while an empty string is passed on as an id.
    if (!id.is_null()) c["id"] = id;
    return c;
  }
};

}  // namespace vx::vaulttest
