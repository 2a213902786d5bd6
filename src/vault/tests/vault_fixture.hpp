#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "testkit/testkit.hpp"
#include "vault/vault.hpp"

namespace vx {
void register_vault_commands(Catalogue& c);
}

namespace vx::vaulttest {

namespace fs = std::filesystem;
inline const char* kMaster = "correct horse battery";

// A harness whose application data directory is a fresh temporary folder.
class VaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testkit::make_temp_dir("vx-vault");
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    h = std::make_unique<testkit::Harness>(register_vault_commands);
  }
  void TearDown() override {
    h.reset();
    fs::remove_all(root);
  }
  Answer call(const std::string& name, const Json& args = Json::object()) { return h->call_json(name, args); }
  Json ok(const std::string& name, const Json& args = Json::object()) {
    Answer a = call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
  }
  std::string err(const std::string& name, const Json& args = Json::object()) {
    Answer a = call(name, args);
    EXPECT_FALSE(a.ok) << name << " answered " << a.value.dump();
    return a.error;
  }
  fs::path dir() const { return fs::path(root) / "ai.gorvel.xuqa"; }
  fs::path vault() const { return dir() / "vault.db"; }
  void init() { ok("vault_init", {{"master", kMaster}}); }
  // Runs SQL on a file directly (to damage or inspect it).
  static void sql(const fs::path& file, const std::string& text) {
    sqlite3* db = nullptr;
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
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }
  Json conn(const std::string& name, Json id = nullptr) {
    Json c{{"name", name}, {"protocol", "ssh"},   {"host", "10.0.0.1"},
           {"port", 22},   {"username", "admin"}, {"authKind", "password"}};
    if (!id.is_null()) c["id"] = id;
    return c;
  }

  std::string root;
  std::unique_ptr<testkit::Harness> h;
};

}  // namespace vx::vaulttest
