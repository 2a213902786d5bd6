/*
 * Tests the vault from its creation to the handling of a damaged file, mostly through commands as
 * the page would call them. Where a command would not show enough, a test goes around it: it edits
 * the file with SQL or raw writes, or takes the application's VaultState and calls
 * load_connection_secret, which hands back opened secrets. The VaultCrypto tests need no
 * application and call the sealing and key derivation functions directly. Tests that run a table
 * of cases remove the vault between cases, because init refuses a file that already holds one.
 */
#include "vault_fixture.hpp"

#include <functional>
#include <random>
#include <regex>
#include <set>

using namespace vx;
using namespace vx::vaulttest;

TEST_F(VaultTest, CreateUnlockLockCycle) {
  EXPECT_EQ(ok("vault_status"), (Json{{"exists", false}, {"unlocked", false}}));
  // Eleven characters, one short of the minimum.
  EXPECT_EQ(err("vault_init", {{"master", "elevenchars"}}), "Master password must be at least 12 characters");
  // Twelve characters of two bytes each count as twelve.
  ok("vault_init", {{"master", "éééééééééééé"}});
  // Creating a vault also unlocks it; no separate vault_unlock is needed.
  EXPECT_EQ(ok("vault_status"), (Json{{"exists", true}, {"unlocked", true}}));
  EXPECT_EQ(mode_of(vault()), 0600u);
  EXPECT_EQ(mode_of(dir()), 0700u);
  EXPECT_EQ(err("vault_init", {{"master", "éééééééééééé"}}), "Vault already exists — unlock it instead");

  EXPECT_TRUE(ok("vault_lock").is_null());
  // Locking a locked vault is no error.
  EXPECT_TRUE(ok("vault_lock").is_null());
  EXPECT_EQ(ok("vault_status"), (Json{{"exists", true}, {"unlocked", false}}));
  // The password is tested by opening the sealed verifier. A wrong one gives a wrong key, so the
  // text comes from the failed decryption.
  EXPECT_EQ(err("vault_unlock", {{"master", "wrong password!"}}),
            "decryption failed (wrong master password?)");
  EXPECT_EQ(ok("vault_status")["unlocked"], false);
  ok("vault_unlock", {{"master", "éééééééééééé"}});
  ok("vault_unlock", {{"master", "éééééééééééé"}});  // again: fresh connection, still unlocked
  EXPECT_EQ(ok("vault_status")["unlocked"], true);
  // A failed unlock leaves an unlocked vault unlocked.
  err("vault_unlock", {{"master", "wrong password!"}});
  EXPECT_EQ(ok("vault_status")["unlocked"], true);
}

TEST_F(VaultTest, UnlockWithoutVaultLeavesEmptyDatabase) {
  // Unlocking opens the file and applies the schema before it looks for the salt, so even this
  // refused call leaves a file behind.
  EXPECT_EQ(err("vault_unlock", {{"master", kMaster}}), "Vault not initialised");
  // The file is there by now, but "exists" asks for a salt row and finds none.
  EXPECT_EQ(ok("vault_status"), (Json{{"exists", false}, {"unlocked", false}}));
  EXPECT_EQ(mode_of(vault()), 0600u);
  // Both queries fail unless the refused unlock has already created the tables.
  sql(vault(), "SELECT id FROM connections; SELECT id FROM backups;");
}

TEST_F(VaultTest, StatusNeedsSaltRow) {
  // No command has run that would have made the data folder, and SQLite does not create folders.
  fs::create_directories(dir());
  // A sound database without a meta table: the salt query cannot be prepared, which must count as
  // no vault rather than as damage.
  sql(vault(), "CREATE TABLE other (x);");
  EXPECT_EQ(ok("vault_status")["exists"], false);
  // Now the query runs but yields no row, the other way to have no vault.
  sql(vault(), "CREATE TABLE meta (key TEXT PRIMARY KEY, value BLOB);");
  EXPECT_EQ(ok("vault_status")["exists"], false);
}

TEST_F(VaultTest, KeyDerivationSettingsFromFile) {
  struct Case {
    std::string damage;
    std::string want_error;  // empty: unlocks
    // What the file holds for kdf_m_cost after the unlock. The settings are written back if
    // kdf_algo was missing and otherwise left as found, so the first case ends with the default
    // 19456 while "abc" stays "abc".
    std::string want_m_cost;
  } cases[] = {
      {"DELETE FROM meta WHERE key LIKE 'kdf_%';", "", "19456"},
      {"UPDATE meta SET value = CAST('abc' AS BLOB) WHERE key = 'kdf_m_cost';", "", "abc"},
      {"UPDATE meta SET value = CAST('+19456' AS BLOB) WHERE key = 'kdf_m_cost';", "", "+19456"},
      {"UPDATE meta SET value = CAST('argon2i' AS BLOB) WHERE key = 'kdf_algo';",
       "This vault uses an unsupported key derivation — was it created by a newer version?", ""},
      {"UPDATE meta SET value = CAST('ARGON2ID' AS BLOB) WHERE key = 'kdf_algo';",
       "This vault uses an unsupported key derivation — was it created by a newer version?", ""},
      {"UPDATE meta SET value = CAST('4294967295' AS BLOB) WHERE key = 'kdf_m_cost';", "bad KDF parameters",
       ""},
      {"UPDATE meta SET value = CAST('100000' AS BLOB) WHERE key = 'kdf_t_cost';", "bad KDF parameters", ""},
      {"UPDATE meta SET value = CAST('0' AS BLOB) WHERE key = 'kdf_p_cost';", "bad KDF parameters", ""},
      {"DELETE FROM meta WHERE key = 'verifier_ct';", "Vault corrupt", ""},
  };
  // A memory cost that is no number falls back to the default, so "abc" still yields the right
  // key. Numbers that do parse are used as they are and can be refused by the derivation. The
  // algorithm name is compared byte for byte, so "ARGON2ID" is as foreign as "argon2i".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    // Each case needs an undamaged vault, and init would refuse the one left by the case before.
    fs::remove_all(dir());
    init();
    ok("vault_lock");
    sql(vault(), c.damage);
    Answer a = call("vault_unlock", {{"master", kMaster}});
    if (c.want_error.empty()) {
      ASSERT_TRUE(a.ok) << a.error;
      sqlite3* db = nullptr;
      sqlite3_open(vault().c_str(), &db);
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db,
                         "SELECT CAST(value AS TEXT) FROM meta WHERE key IN "
                         "('kdf_algo','kdf_m_cost','kdf_t_cost','kdf_p_cost') ORDER BY key",
                         -1, &s, nullptr);
      std::vector<std::string> got;
      while (sqlite3_step(s) == SQLITE_ROW)
        got.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
      sqlite3_finalize(s);
      sqlite3_close(db);
      // The rows come in key order: algo, m_cost, p_cost, t_cost. So "1" is the number of lanes
      // and "2" the number of passes.
      EXPECT_EQ(got, (std::vector<std::string>{"argon2id", c.want_m_cost, "1", "2"}));
    } else {
      ASSERT_FALSE(a.ok);
      // True if the error begins with the wanted text; more detail may follow it.
      EXPECT_EQ(a.error.rfind(c.want_error, 0), 0u) << a.error;
      EXPECT_EQ(ok("vault_status")["unlocked"], false);
    }
  }
}

TEST_F(VaultTest, CommandsRefuseLockedVault) {
  init();
  ok("vault_lock");
  // The ids name nothing that is stored, so getting this text shows that the lock is checked
  // before anything is looked up.
  for (auto [name, args] : std::vector<std::pair<std::string, Json>>{
           {"list_connections", Json::object()},
           {"save_connection", {{"connection", conn("a")}}},
           {"delete_connection", {{"id", "x"}}},
           {"save_backup", {{"connectionId", "x"}, {"configText", "t"}}},
           {"list_backups", {{"connectionId", "x"}}},
           {"delete_backup", {{"id", "x"}}}})
    EXPECT_EQ(err(name, args), "Vault is locked") << name;
  // The same state the commands use, taken from the running application. Loading a secret directly
  // has to respect the lock too.
  VaultState& st = *h->app->states().find<VaultState>();
  auto locked = load_connection_secret(st, "x");
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().text, "Vault is locked");
}

TEST_F(VaultTest, ConnectionsKeepSecretsSealed) {
  init();
  std::string a =
      ok("save_connection", {{"connection", conn("gamma")}, {"secret", "pw-1"}, {"keyPassphrase", "kp"}});
  std::string b = ok("save_connection", {{"connection", conn("gamma")}});
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{32}")));
  // Two connections may share a name; the id is what tells them apart.
  EXPECT_NE(a, b);
  // An empty id is kept as an id rather than replaced by a new one, and an empty secret counts as
  // none, as hasSecret shows below.
  ok("save_connection", {{"connection", conn("Beta", "")}, {"secret", ""}});
  ok("save_connection", {{"connection", conn("alpha", "mine")}});
  Json list = ok("list_connections");
  ASSERT_EQ(list.size(), 4u);
  // Names are ordered without regard to case. By plain byte order "Beta" would come first, since
  // "B" is 0x42 and "a" is 0x61.
  EXPECT_EQ(list[0]["name"], "alpha");
  EXPECT_EQ(list[1]["name"], "Beta");
  EXPECT_EQ(list[1]["id"], "");
  EXPECT_EQ(list[1]["hasSecret"], false);
  std::vector<std::string> keys;
  for (auto& [k, v] : list[0].items()) keys.push_back(k);
  // The exact list of fields also shows that neither the secret nor the key passphrase is handed
  // to the page, just hasSecret.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "protocol", "host", "port", "username", "authKind",
                                            "hasSecret", "updatedAt"}));

  // The secret is not stored in the clear.
  std::ifstream f(vault(), std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(raw.find("pw-1"), std::string::npos);

  VaultState& st = *h->app->states().find<VaultState>();
  auto edit = conn("gamma-2", a);
  // A null secret means "unchanged", so editing the name keeps both sealed values.
  ok("save_connection", {{"connection", edit}, {"secret", nullptr}});
  auto c = load_connection_secret(st, a).value();
  EXPECT_EQ(c.secret->str(), "pw-1");
  EXPECT_EQ(c.key_passphrase->str(), "kp");
  // Giving a new secret replaces that one alone; the passphrase was not mentioned and stays.
  ok("save_connection", {{"connection", edit}, {"secret", "pw-2"}});
  c = load_connection_secret(st, a).value();
  EXPECT_EQ(c.secret->str(), "pw-2");
  EXPECT_EQ(c.key_passphrase->str(), "kp");
  EXPECT_EQ(c.port, 22);
  // A connection saved without a secret loads well and simply has none.
  EXPECT_FALSE(load_connection_secret(st, b).value().secret);

  EXPECT_TRUE(ok("delete_connection", {{"id", a}}).is_null());
  // Deleting an id that is already gone succeeds, whereas loading it below is an error.
  EXPECT_TRUE(ok("delete_connection", {{"id", a}}).is_null());
  auto gone = load_connection_secret(st, a);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().text, "Connection not found");
}

TEST_F(VaultTest, ConnectionArgumentsAreChecked) {
  init();
  Json missing = conn("x");
  missing.erase("host");
  EXPECT_EQ(err("save_connection", {{"connection", missing}}),
            "invalid args `connection` for command `save_connection`: missing field `host`");
  Json big = conn("x");
  // Above 65535, so it is refused while the arguments are read, before the command's own checks.
  big["port"] = 70000;
  EXPECT_NE(err("save_connection", {{"connection", big}}).find("invalid args `connection`"),
            std::string::npos);
  // Neither refused call may have left a row behind.
  EXPECT_EQ(ok("list_connections").size(), 0u);
}

TEST_F(VaultTest, PortZeroIsRefused) {
  init();
  Json zero = conn("x");
  // Zero passes the reading of the arguments, unlike 70000, and is caught by a check with a text
  // of its own.
  zero["port"] = 0;
  EXPECT_EQ(err("save_connection", {{"connection", zero}}), "Port must be between 1 and 65535");
  Json top = conn("y");
  // The upper bound itself is allowed.
  top["port"] = 65535;
  ok("save_connection", {{"connection", top}});
  EXPECT_EQ(ok("list_connections").size(), 1u);
}

TEST_F(VaultTest, KeyAuthenticationKeepsOnlyAStoredKey) {
  init();
  VaultState& st = *h->app->states().find<VaultState>();
  const std::string refused =
      "Key authentication needs a private key, and none is stored for this connection";
  // Builds the same connection with another kind of authentication. A null id makes a new
  // connection; an existing id edits that one.
  auto as = [&](Json id, const std::string& kind) {
    Json c = conn("dev", id);
    c["authKind"] = kind;
    return c;
  };
  // A password connection switched to a key without one: the password is no key.
  std::string pw = ok("save_connection", {{"connection", conn("dev")}, {"secret", "pw-1"}});
  EXPECT_EQ(err("save_connection", {{"connection", as(pw, "key")}}), refused);
  // An empty secret is treated like a missing one and cannot stand in for a key.
  EXPECT_EQ(err("save_connection", {{"connection", as(pw, "key")}, {"secret", ""}}), refused);
  // The refused edits must not have changed the stored kind.
  EXPECT_EQ(ok("list_connections")[0]["authKind"], "password");
  // With a key it saves; later edits with the field blank keep that key.
  ok("save_connection", {{"connection", as(pw, "key")}, {"secret", "KEY-TEXT"}});
  ok("save_connection", {{"connection", as(pw, "key")}});
  EXPECT_EQ(load_connection_secret(st, pw).value().secret->str(), "KEY-TEXT");
  // A key connection that never got a key (an imported one) must be given one.
  std::string imported = ok("save_connection", {{"connection", as(nullptr, "key")}});
  EXPECT_EQ(err("save_connection", {{"connection", as(imported, "key")}}), refused);
  ok("save_connection", {{"connection", as(imported, "key")}, {"secret", "KEY-2"}});
  EXPECT_EQ(load_connection_secret(st, imported).value().secret->str(), "KEY-2");
}

TEST_F(VaultTest, AKeyIsNeverKeptAsAPassword) {
  init();
  VaultState& st = *h->app->states().find<VaultState>();
  auto as = [&](Json id, const std::string& kind) {
    Json c = conn("dev", id);
    c["authKind"] = kind;
    return c;
  };
  std::string id = ok("save_connection",
                      {{"connection", as(nullptr, "key")}, {"secret", "KEY-TEXT"}, {"keyPassphrase", "kp"}});
  // Switched to a password with the field blank: nothing of the key stays.
  ok("save_connection", {{"connection", as(id, "password")}});
  VaultConnection c = load_connection_secret(st, id).value();
  // Both go: keeping the passphrase would leave a part of the old key behind.
  EXPECT_FALSE(c.secret);
  EXPECT_FALSE(c.key_passphrase);
  // The same kind with the field blank keeps its secret.
  ok("save_connection", {{"connection", as(id, "password")}, {"secret", "pw"}});
  // The kind is the same as before, so a blank field keeps the stored password.
  ok("save_connection", {{"connection", as(id, "password")}});
  EXPECT_EQ(load_connection_secret(st, id).value().secret->str(), "pw");
}

TEST_F(VaultTest, NulBytesNeverReachAPeer) {
  init();
  Json cut = conn("x");
  // The length is given because a plain literal would end at the NUL: 8 characters of address, the
  // NUL and 16 more make 25.
  cut["host"] = std::string("10.0.0.1\0-oProxyCommand=x", 25);
  EXPECT_EQ(
      err("save_connection", {{"connection", cut}}),
      "invalid args `connection` for command `save_connection`: invalid value: a string with a NUL byte, "
      "expected a string without NUL bytes");
  // A vault made elsewhere may hold one all the same.
  std::string id = ok("save_connection", {{"connection", conn("x")}, {"secret", "pw"}});
  VaultState& st = *h->app->states().find<VaultState>();
  // Writes straight to the file, past the check that save_connection makes, so the check on
  // loading has to catch it.
  sql(vault(), "UPDATE connections SET username = 'admin' || char(0) || 'x'");
  auto refused = load_connection_secret(st, id);
  ASSERT_FALSE(refused);
  // The error says which field is at fault but does not repeat its content.
  EXPECT_EQ(refused.error().text, "The saved connection's user name has a NUL byte");
}

TEST_F(VaultTest, BackupsNewestFirst) {
  init();
  // A creation time of 1 makes this the oldest backup, so it has to come second in the list.
  sql(vault(), "INSERT INTO backups VALUES ('old', 'c1', 'old text', 1)");
  std::string id = ok("save_backup", {{"connectionId", "c1"}, {"configText", "hostname r1\n"}});
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9]{1,10}")));
  // Belongs to another connection and must not show up in the list for c1.
  ok("save_backup", {{"connectionId", "c2"}, {"configText", "other"}});
  Json list = ok("list_backups", {{"connectionId", "c1"}});
  ASSERT_EQ(list.size(), 2u);
  // The creation time cannot be known beforehand, so it is compared with itself here and tested
  // against a lower bound below.
  EXPECT_EQ(list[0], (Json{{"id", id},
                           {"connectionId", "c1"},
                           {"configText", "hostname r1\n"},
                           {"createdAt", list[0]["createdAt"]}}));
  EXPECT_GT(list[0]["createdAt"].get<std::int64_t>(), 1700000000);
  EXPECT_EQ(list[1]["id"], "old");
  EXPECT_TRUE(ok("delete_backup", {{"id", id}}).is_null());
  // An unknown id is no error, as with connections.
  EXPECT_TRUE(ok("delete_backup", {{"id", "nope"}}).is_null());
  EXPECT_EQ(ok("list_backups", {{"connectionId", "c1"}}).size(), 1u);
}

TEST(VaultCrypto, SealingRoundTripAndTampering) {
  VaultKey key{};
  key[0] = 1;
  auto a = vault_encrypt(key, "secret").value(), b = vault_encrypt(key, "secret").value();
  EXPECT_EQ(a.nonce.size(), 12u);
  // The ciphertext is as long as the text, 6 bytes for "secret", plus a 16-byte authentication
  // tag.
  EXPECT_EQ(a.ciphertext.size(), 6u + 16u);
  // Sealing the same text twice under one key must draw a new nonce each time.
  EXPECT_NE(a.nonce, b.nonce);
  auto plain = vault_decrypt(key, a.nonce, a.ciphertext).value();
  EXPECT_EQ(std::string(plain.begin(), plain.end()), "secret");
  // Three kinds of harm: one flipped bit, a nonce of 11 bytes, and a ciphertext of 3 bytes, which
  // is shorter than the tag alone.
  for (auto damage : {0, 1, 2}) {
    auto n = a.nonce, c = a.ciphertext;
    if (damage == 0) c.back() ^= 1;
    if (damage == 1) n.pop_back();  // short nonce is refused, not read past
    if (damage == 2) c.resize(3);
    auto opened = vault_decrypt(key, n, c);
    ASSERT_FALSE(opened) << damage;
    // The text is the same for all three, so it does not tell which part was wrong.
    EXPECT_EQ(opened.error().text, "decryption failed (wrong master password?)");
  }
  // An empty secret is not sealed at all; it becomes "no secret".
  EXPECT_FALSE(seal_optional_secret(key, std::string()).value());
  // A nonce without a ciphertext also reads as "no secret" and not as a failure.
  EXPECT_FALSE(open_optional_secret(key, a.nonce, std::nullopt).value());
}

TEST(VaultCrypto, Argon2idKnownAnswer) {
  // RFC 9106 parameters are too costly with a secret; this vector comes from
  // the reference implementation: password "password", salt "somesalt",
  // t=2, m=65536 KiB, p=1.
  Bytes salt = to_bytes("somesalt");
  // The arguments after the salt are memory in KiB, passes and lanes, in that order.
  VaultKey k = derive_vault_key("password", salt, 65536, 2, 1).value();
  std::string hex;
  for (auto c : k) hex += fmt::format("{:02x}", c);
  EXPECT_EQ(hex, "09316115d5cf24ed5a15a31a3ba326e5cf32edc24702987c02b6566f61913cf7");
  // Argon2 needs a salt of at least 8 bytes and "short" has 5, so the library's refusal has to
  // come back as an error.
  auto refused = derive_vault_key("password", to_bytes("short"), 19456, 2, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text.rfind("key derivation failed: ", 0), 0u) << refused.error().text;
}

TEST_F(VaultTest, DamagedFileIsReportedAndMovedAsideForANewVault) {
  auto damage_at = [](const fs::path& file, std::size_t offset, std::size_t n) {
    // Opening for both reading and writing keeps the rest of the file; writing alone would cut it
    // to nothing.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f << std::string(n, '\x5a');
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    // This is what "exists" must say after the damage. When the salt can still be read, the damage
    // shows up just in the wider check that vault_status makes afterwards.
    bool salt_readable;  // else it reads as no vault at all
  } cases[] = {
      {"header", [&](const fs::path& f) { damage_at(f, 0, 100); }, false},
      {"first table page", [&](const fs::path& f) { damage_at(f, 4096, 4096); }, true},
      {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }, false},
  };
  std::set<std::string> kept;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    init();
    // A backup of 64 KiB spreads the file over many pages, so cutting it in half loses real
    // content.
    ok("save_backup", {{"connectionId", "c1"}, {"configText", std::string(64 * 1024, 'x')}});
    ok("vault_lock");
    // A sound vault cannot be moved aside, so a mistaken call does not take it away from the user.
    EXPECT_EQ(err("vault_move_aside"), "Vault file is not damaged");
    c.damage(vault());
    // Kept to show below that the file is renamed as it was, without any attempt at repair.
    std::string damaged_bytes = testkit::read_file(vault());
    // A journal that is not hot stays beside its file; it goes with it.
    std::ofstream(vault().string() + "-journal", std::ios::binary) << std::string(512, '\0');

    Json status = ok("vault_status");
    EXPECT_EQ(status, (Json{{"exists", c.salt_readable}, {"unlocked", false}, {"damaged", true}}));
    if (!c.salt_readable) {
      EXPECT_EQ(err("vault_init", {{"master", kMaster}}), "Vault file is damaged");
      EXPECT_EQ(err("vault_unlock", {{"master", kMaster}}), "Vault file is damaged");
    }

    Json name = ok("vault_move_aside");
    ASSERT_TRUE(name.is_string());
    EXPECT_TRUE(
        std::regex_match(name.get<std::string>(), std::regex(R"(vault\.db\.damaged-\d{8}-\d{6}(-\d+)?)")))
        << name;
    // The cases can run within the same second and so get the same time stamp. The rename does not
    // overwrite, so a second file gets "-2" added to its name.
    EXPECT_TRUE(kept.insert(name.get<std::string>()).second) << "a name used twice: " << name;
    EXPECT_EQ(testkit::read_file(dir() / name.get<std::string>()), damaged_bytes);
    EXPECT_FALSE(fs::exists(vault()));
    // The journal takes the new name of its file plus the suffix, so SQLite would still pair the
    // two.
    EXPECT_TRUE(fs::exists(dir() / (name.get<std::string>() + "-journal")));
    EXPECT_FALSE(fs::exists(vault().string() + "-journal"));
    EXPECT_EQ(ok("vault_status"), (Json{{"exists", false}, {"unlocked", false}}));
    EXPECT_EQ(err("vault_move_aside"), "No vault file to move aside");
    // A new vault in its place.
    init();
    EXPECT_EQ(ok("vault_status"), (Json{{"exists", true}, {"unlocked", true}}));
    ok("vault_lock");
    // Clears the way for the next case, whose init would refuse an existing vault.
    fs::remove(vault());
  }
  // Nothing moved aside is ever removed.
  for (const auto& name : kept) {
    EXPECT_TRUE(fs::exists(dir() / name)) << name;
    EXPECT_TRUE(fs::exists(dir() / (name + "-journal"))) << name;
  }
}

TEST_F(VaultTest, DamagedFileIsNeverUnlockedWrittenOrExported) {
  // Pages in the middle of the file: saved connections' table pages.
  auto mid_page = [](const fs::path& f) {
    // Whole pages, rounded down: a file of 9 pages gives page offset 4, which is byte 16384.
    std::size_t pages = fs::file_size(f) / 4096;
    return pages / 2 * 4096;
  };
  auto overwrite = [](const fs::path& f, std::size_t offset, const std::string& bytes) {
    std::fstream s(f, std::ios::in | std::ios::out | std::ios::binary);
    s.seekp(static_cast<std::streamoff>(offset));
    s << bytes;
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
  } cases[] = {
      {"zeroed page", [&](const fs::path& f) { overwrite(f, mid_page(f), std::string(4096, '\0')); }},
      {"200 random bytes mid-file",
       [&](const fs::path& f) {
         // A fixed seed makes the same junk in each run, so a failure can be repeated.
         std::mt19937 rng(7);
         std::string junk(200, '\0');
         for (auto& c : junk) c = static_cast<char>(rng());
         overwrite(f, mid_page(f), junk);
       }},
  };
  // Asks SQLite itself, apart from the vault's own check. A sound file answers with the single row
  // "ok"; a file that cannot be checked gives "error", which also differs from "ok".
  auto integrity = [](const fs::path& f) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string out = "error";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  };
  fs::path out = fs::path(root) / "out.db";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    init();
    // Enough rows that the middle of the file lies in their pages, well away from the header and
    // the salt.
    for (int i = 0; i < 150; ++i)
      ok("save_connection", {{"connection", conn(fmt::format("router-{:03}", i))}, {"secret", "pw"}});
    ok("vault_lock");
    std::string sound = testkit::read_file(vault());
    ASSERT_GE(sound.size(), 8u * 4096);

    c.damage(vault());
    // If the damage missed everything SQLite checks, the expectations below would mean nothing.
    ASSERT_NE(integrity(vault()), "ok");
    std::string damaged = testkit::read_file(vault());
    Json status = ok("vault_status");
    EXPECT_EQ(status["damaged"], true) << status;
    EXPECT_EQ(status["unlocked"], false);
    EXPECT_EQ(err("vault_unlock", {{"master", kMaster}}), kVaultDamaged);
    EXPECT_EQ(err("vault_init", {{"master", kMaster}}), kVaultDamaged);
    EXPECT_EQ(err("export_vault", {{"dest", out.string()}}), kVaultDamaged);
    // A refused export must not leave an empty or partial file at the destination.
    EXPECT_FALSE(fs::exists(out));
    // Not a byte may differ: the refused commands have neither applied the schema nor written
    // anything else.
    EXPECT_EQ(testkit::read_file(vault()), damaged);

    // Damaged while unlocked: the next write is refused and the vault locked.
    std::ofstream(vault(), std::ios::binary | std::ios::trunc) << sound;
    ok("vault_unlock", {{"master", kMaster}});
    // The file changes underneath the open connection, so the write has to check it again and
    // cannot rely on the check made at unlock.
    c.damage(vault());
    damaged = testkit::read_file(vault());
    EXPECT_EQ(err("save_connection", {{"connection", conn("late")}, {"secret", "pw"}}), kVaultDamaged);
    // The salt can still be read, so the vault exists, but it is no longer unlocked after the
    // refused write.
    EXPECT_EQ(ok("vault_status"), (Json{{"exists", true}, {"unlocked", false}, {"damaged", true}}));
    // The lock is noticed first here, so the text speaks of the lock and not of the damage.
    EXPECT_EQ(err("save_backup", {{"connectionId", "c1"}, {"configText", "x"}}), "Vault is locked");
    // Export works on a locked vault too, so it gets as far as the file and reports the damage.
    EXPECT_EQ(err("export_vault", {{"dest", out.string()}}), kVaultDamaged);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(testkit::read_file(vault()), damaged);
    fs::remove(vault());
  }
}
