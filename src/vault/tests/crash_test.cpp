// A process killed while it saves connections leaves a journal beside the
// vault. What a later process exports, or keeps as the safety copy of an
// import, must be the vault as SQLite reads it, journal honoured.
#include <random>
#include <set>
#include <thread>

#include "testkit/testkit_host.hpp"
#include "vault_fixture.hpp"

using namespace vx;
using namespace vx::vaulttest;
using namespace std::chrono_literals;

namespace {

// The ids of the saved connections; `why` gets the database's text when the
// file cannot be read.
std::set<std::string> connection_ids(const fs::path& file, std::string& why) {
  std::set<std::string> ids;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id FROM connections", -1, &st, nullptr) == SQLITE_OK) {
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        ids.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
    } else {
      why = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
  } else {
    why = "cannot open";
  }
  sqlite3_close(db);
  return ids;
}

}  // namespace

TEST_F(VaultTest, CopiesAfterAKilledWriterHoldOnlyWhatTheVaultHolds) {
  init();
  ok("save_connection", {{"connection", conn("first")}});
  fs::path good = fs::path(root) / "good.db";
  ok("export_vault", {{"dest", good.string()}});
  ok("vault_lock");
  fs::path side = fs::path(root) / "side";
  std::mt19937 rng(std::random_device{}());
  bool journal_seen = false;
  for (int run = 0; run < 24; ++run) {
    SCOPED_TRACE(run);
    {
      testkit::CmdHost writer({}, {"XDG_DATA_HOME=" + root});
      ASSERT_TRUE(writer.call("vault_unlock", {{"master", kMaster}}).ok);
      std::uint64_t first = 0;
      for (int i = 0; i < 200; ++i) {
        Json c = conn("burst-" + std::to_string(run) + "-" + std::to_string(i));
        std::uint64_t id = writer.send("save_connection", {{"connection", c}, {"secret", "pw"}});
        if (i == 0) first = id;
      }
      ASSERT_TRUE(writer.wait_answer(first, 10s).ok);
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
    }  // killed with SIGKILL, mid-burst
    // What the vault holds: a copy of the file with its journal, opened.
    fs::remove_all(side);
    fs::create_directories(side);
    fs::copy_file(vault(), side / "vault.db");
    if (fs::exists(vault().string() + "-journal")) {
      journal_seen = true;
      fs::copy_file(vault().string() + "-journal", side / "vault.db-journal");
    }
    std::string why;
    std::set<std::string> held = connection_ids(side / "vault.db", why);
    ASSERT_EQ(why, "");

    fs::path copy;
    if (run % 2 == 0) {
      copy = fs::path(root) / "out.db";
      ok("export_vault", {{"dest", copy.string()}});
    } else {
      ok("import_vault", {{"src", good.string()}});
      copy = dir() / "vault.db.bak";
    }
    EXPECT_EQ(connection_ids(copy, why), held);
    EXPECT_EQ(why, "");
  }
  // Otherwise the loop has shown nothing.
  EXPECT_TRUE(journal_seen);
}
