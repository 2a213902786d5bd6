// Saved connections and configuration backups inside the unlocked vault.
#include <chrono>
#include <random>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "util/command_error.hpp"
#include "util/host_field.hpp"
#include "vault/vault.hpp"

namespace vx {

namespace {

// Only Write makes on_vault run the integrity check before the work. Read skips it, yet damage
// that SQLite meets during a read still locks the vault.
enum class Access { Read, Write };

// Runs `work` on the unlocked vault, under the state's mutex, and answers
// its Result. A write first finds the file sound. A file found damaged is
// locked and answered with the damaged text, so the page offers to move it
// aside.
template <typename F>
auto on_vault(VaultState& state, Access access, F&& work) -> decltype(work(*state.unlocked)) {
  // The lock is held until the result is ready, so a check and the write that depends on it, as in
  // save_connection, cannot be split by another command. It also keeps the connection to one
  // thread at a time, which matters because db.cpp opens its handles with SQLITE_OPEN_NOMUTEX.
  std::lock_guard lk(state.mutex);
  if (!state.unlocked) return Error{"Vault is locked"};
  auto& v = *state.unlocked;
  // Wrapping the check and the work in one lambda gives both a single result, so the damage test
  // below covers either source. The return type is spelled out because one branch returns an Error
  // and the other the work's Result.
  auto done = [&]() -> decltype(work(v)) {
    if (access == Access::Write)
      if (auto sound = require_sound_file(v.db); !sound) return sound.error();
    return work(v);
  }();
  // The reset waits until the work has returned, since the work and its statements use the object
  // being destroyed. Only errors of the damaged kind lock the vault; a busy file or a missing row
  // leaves it open. Later calls then answer "Vault is locked".
  if (!done && done.error().kind == kVaultDamagedKind) state.unlocked.reset();
  return done;
}

std::int64_t now_seconds() {
  auto s =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return s < 0 ? 0 : s;
}

// Whether the row holds a private key that a save without a new one may
// keep: a secret stored for another kind (a password) is no key.
Result<bool> key_stored(const Db& db, const std::string& id) {
  // Both columns are judged inside SQL, so the single result column is 0 or 1. Without a row there
  // is no column to read, which is why the return tests the row first and answers false for an
  // unknown id.
  Stmt st(db, "SELECT auth_kind = 'key' AND secret_ct IS NOT NULL FROM connections WHERE id = ?1");
  st.text(1, id);
  auto row = st.step();
  if (!row) return row;
  return *row && st.col_int(0) != 0;
}

// The answer of step is the result itself: a row means true, done means false. Failures to prepare
// or bind also come out there.
Result<bool> row_exists(const Db& db, const std::string& id) {
  Stmt st(db, "SELECT 1 FROM connections WHERE id = ?1");
  st.text(1, id);
  return st.step();
}

// Sixteen random bytes become 32 hex digits, two per byte, so a byte of 10 gives "0a" and the
// length never varies. The id has to be unlikely to repeat, because save_connection would update
// the row that already has it.
Result<std::string> random_hex_id() {
  auto b = random_bytes(16);
  if (!b) return b.error();
  std::string out;
  for (auto c : *b) out += fmt::format("{:02x}", c);
  return out;
}

Json list_connections(Invocation& inv) {
  auto& state = inv.state<VaultState>();
  return value_or_throw(on_vault(state, Access::Read, [&](UnlockedVault& v) -> Result<Json> {
    // NOCASE folds ASCII letters only, so "alpha" comes before "Beta", while accented letters are
    // compared by their bytes.
    Stmt st(
        v.db,
        "SELECT id, name, protocol, host, port, username, auth_kind, secret_ct, updated_at FROM connections "
        "ORDER BY name COLLATE NOCASE");
    Json out = Json::array();
    auto rows = st.each_row([&] {
      // The ciphertext column is tested for NULL and never copied out, so a listing needs no
      // decryption. The columns are valid only until the next step, hence the row is built inside
      // the callback.
      out.push_back(Json{{"id", st.col_text(0)},
                         {"name", st.col_text(1)},
                         {"protocol", st.col_text(2)},
                         {"host", st.col_text(3)},
                         {"port", st.col_int(4)},
                         {"username", st.col_text(5)},
                         {"authKind", st.col_text(6)},
                         {"hasSecret", st.col_type(7) != SQLITE_NULL},
                         {"updatedAt", st.col_int(8)}});
    });
    if (!rows) return rows.error();
    return out;
  }));
}

// Inserts or updates one connection and answers its row id, which is how the caller learns the id
// of a new one. The arguments are read and checked before on_vault, so bad input costs neither the
// lock nor the integrity check.
Json save_connection(Invocation& inv) {
  auto& state = inv.state<VaultState>();
  auto r = command_arg_record(inv, "connection", "ConnectionInput");
  auto id = r.optional_string("id");
  std::string name = r.string("name");
  std::string protocol = r.string("protocol");
  std::string host = r.string("host", Nul::Refused);
  std::uint16_t port = r.u16("port");
  std::string username = r.string("username", Nul::Refused);
  std::string auth_kind = r.string("authKind");
  auto secret_arg = command_arg_optional_string(inv, "secret", Nul::Refused);
  auto pass_arg = command_arg_optional_string(inv, "keyPassphrase", Nul::Refused);
  std::optional<SecretText> secret_guard, pass_guard;  // zero the clear texts on every path
  // The comma operator puts both actions under the if, and their order matters: the guard must
  // take the text before the argument is wiped. Below this point only the guards may be read.
  if (secret_arg) secret_guard.emplace(*secret_arg), secure_zero(*secret_arg);
  if (pass_arg) pass_guard.emplace(*pass_arg), secure_zero(*pass_arg);
  // The terminal connects to it, through its zone for a link-local address.
  value_or_throw(host_field(host, {.zone = true}));
  // The type cannot hold more than 65535, so zero is the one value left to refuse.
  if (port == 0) throw CommandError("Port must be between 1 and 65535");

  return value_or_throw(on_vault(state, Access::Write, [&](UnlockedVault& v) -> Result<Json> {
    std::string row_id;
    // A given id is used as it stands, even when no row has it; the statement below then inserts a
    // row under that id.
    if (id) {
      row_id = *id;
    } else {
      auto fresh = random_hex_id();
      if (!fresh) return fresh.error();
      row_id = std::move(*fresh);
    }
    // An edit to key authentication without a key would keep the stored
    // secret, which for any other kind is not a key. A new connection may come
    // without one (an imported list carries no secrets).
    bool new_secret = secret_guard && !secret_guard->str().empty();
    // An id without a row passes like a new connection. For a stored password connection sent as
    // "key" with a blank secret, key_stored answers false and the save is refused. A row that
    // already holds a key passes, and the update below keeps that key.
    if (auth_kind == "key" && !new_secret && id) {
      auto exists = row_exists(v.db, row_id);
      if (!exists) return exists.error();
      if (*exists) {
        auto stored = key_stored(v.db, row_id);
        if (!stored) return stored.error();
        if (!*stored)
          return Error{"Key authentication needs a private key, and none is stored for this connection"};
      }
    }
    auto opt = [](const std::optional<SecretText>& s) {
      return s ? std::optional<std::string>(s->str()) : std::nullopt;
    };
    // A missing and an empty field both come back as no pair, which binds NULL and so reads as
    // "blank" in the update's CASE expressions.
    auto sealed_secret = seal_optional_secret(v.key, opt(secret_guard));
    if (!sealed_secret) return sealed_secret.error();
    auto sealed_pass = seal_optional_secret(v.key, opt(pass_guard));
    if (!sealed_pass) return sealed_pass.error();
    // In the update part a bare column name means the old row, so "auth_kind = ?7" in each CASE
    // compares the stored kind with the new one, even though the same SET replaces it. A CASE
    // without ELSE gives NULL: changing "key" to "password" with a blank secret finds ?8 and ?9
    // NULL and the kinds unequal, so the old key is dropped.
    Stmt st(
        v.db,
        "INSERT INTO connections (id, name, protocol, host, port, username, auth_kind, secret_nonce, "
        "secret_ct, "
        "key_pass_nonce, key_pass_ct, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
        "ON CONFLICT(id) DO UPDATE SET name = ?2, protocol = ?3, host = ?4, port = ?5, username = ?6, "
        "auth_kind = ?7, "
        // A blank field keeps the stored secret only for the same kind: a key
        // kept for a password connection would go to the server as its password.
        "secret_nonce = CASE WHEN ?8 IS NOT NULL THEN ?8 WHEN auth_kind = ?7 THEN secret_nonce END, "
        "secret_ct = CASE WHEN ?9 IS NOT NULL THEN ?9 WHEN auth_kind = ?7 THEN secret_ct END, "
        "key_pass_nonce = CASE WHEN ?10 IS NOT NULL THEN ?10 WHEN auth_kind = ?7 THEN key_pass_nonce END, "
        "key_pass_ct = CASE WHEN ?11 IS NOT NULL THEN ?11 WHEN auth_kind = ?7 THEN key_pass_ct END, "
        "updated_at = ?12");
    // Takes one half of a sealed pair. Without a pair both halves bind NULL, so nonce and
    // ciphertext are replaced, kept or dropped together; a nonce beside another value's ciphertext
    // could not be opened.
    auto part = [](const std::optional<Sealed>& s, bool nonce) -> std::optional<Bytes> {
      if (!s) return std::nullopt;
      return nonce ? s->nonce : s->ciphertext;
    };
    // The numbers follow ?1 to ?12 in the SQL above. Bind failures are not checked here, because
    // the statement keeps the first one and run answers it.
    st.text(1, row_id).text(2, name).text(3, protocol).text(4, host).integer(5, port).text(6, username);
    st.text(7, auth_kind).opt_blob(8, part(*sealed_secret, true)).opt_blob(9, part(*sealed_secret, false));
    st.opt_blob(10, part(*sealed_pass, true))
        .opt_blob(11, part(*sealed_pass, false))
        .integer(12, now_seconds());
    if (auto ran = st.run(); !ran) return ran.error();
    return Json(row_id);
  }));
}

Json delete_connection(Invocation& inv) {
  auto& state = inv.state<VaultState>();
  std::string id = command_arg_string(inv, "id");
  return value_or_throw(on_vault(state, Access::Write, [&](UnlockedVault& v) -> Result<Json> {
    // An id without a row is no error: the statement finishes having deleted nothing. Backups that
    // name the connection stay, since the schema ties the two tables by no foreign key.
    if (auto ran = Stmt(v.db, "DELETE FROM connections WHERE id = ?1").text(1, id).run(); !ran)
      return ran.error();
    return Json(nullptr);
  }));
}

Json save_backup(Invocation& inv) {
  auto& state = inv.state<VaultState>();
  std::string connection_id = command_arg_string(inv, "connectionId");
  std::string config_text = command_arg_string(inv, "configText");
  return value_or_throw(on_vault(state, Access::Write, [&](UnlockedVault& v) -> Result<Json> {
    // The generator is seeded once per thread and then reused. Ids are decimal text from "0" to
    // "4294967295"; one already taken makes the plain INSERT fail on the primary key, so the older
    // backup is not overwritten.
    thread_local std::mt19937 rng{std::random_device{}()};
    std::string id = std::to_string(static_cast<std::uint32_t>(rng()));
    // A clock before 1970 stores 0 rather than a negative time.
    auto ran =
        Stmt(v.db, "INSERT INTO backups (id, connection_id, config_text, created_at) VALUES (?, ?, ?, ?)")
            .text(1, id)
            .text(2, connection_id)
            .text(3, config_text)
            .integer(4, now_seconds())
            .run();
    if (!ran) return ran.error();
    return Json(id);
  }));
}

Json list_backups(Invocation& inv) {
  auto& state = inv.state<VaultState>();
  std::string connection_id = command_arg_string(inv, "connectionId");
  return value_or_throw(on_vault(state, Access::Read, [&](UnlockedVault& v) -> Result<Json> {
    // Times are whole seconds, so two backups saved within one second have no fixed order between
    // them. A connection without backups gives an empty array, not an error.
    Stmt st(v.db,
            "SELECT id, connection_id, config_text, created_at FROM backups WHERE connection_id = ? "
            "ORDER BY created_at DESC");
    st.text(1, connection_id);
    Json out = Json::array();
    auto rows = st.each_row([&] {
      out.push_back(Json{{"id", st.col_text(0)},
                         {"connectionId", st.col_text(1)},
                         {"configText", st.col_text(2)},
                         {"createdAt", st.col_int(3)}});
    });
    if (!rows) return rows.error();
    return out;
  }));
}

Json delete_backup(Invocation& inv) {
  auto& state = inv.state<VaultState>();
  std::string id = command_arg_string(inv, "id");
  return value_or_throw(on_vault(state, Access::Write, [&](UnlockedVault& v) -> Result<Json> {
    if (auto ran = Stmt(v.db, "DELETE FROM backups WHERE id = ?").text(1, id).run(); !ran) return ran.error();
    return Json(nullptr);
  }));
}

}  // namespace

// Reads one row and opens its sealed values with the vault's key. Any failure ends the whole load,
// so the caller never gets a connection with some fields missing because they could not be opened.
Result<VaultConnection> load_connection_secret(VaultState& state, const std::string& connection_id) {
  return on_vault(state, Access::Read, [&](UnlockedVault& v) -> Result<VaultConnection> {
    Stmt st(v.db,
            "SELECT protocol, host, port, username, auth_kind, secret_nonce, secret_ct, key_pass_nonce, "
            "key_pass_ct "
            "FROM connections WHERE id = ?1");
    st.text(1, connection_id);
    auto row = st.step();
    if (!row) return row.error();
    if (!*row) return Error{"Connection not found"};
    std::int64_t port = st.col_int(2);
    // The range is tested on the 64-bit value, before the cast narrows it: a stored 65558 would
    // otherwise turn into port 22.
    if (port < 0 || port > 65535)
      return Error{fmt::format("stored port {} of connection is out of range", port)};
    VaultConnection c;
    c.protocol = st.col_text(0);
    c.host = st.col_text(1);
    c.port = static_cast<std::uint16_t>(port);
    c.username = st.col_text(3);
    c.auth_kind = st.col_text(4);
    // A NULL pair gives no secret and the load goes on; a pair that does not open under this key
    // ends it.
    auto secret = open_optional_secret(v.key, st.col_blob(5), st.col_blob(6));
    if (!secret) return secret.error();
    c.secret = std::move(*secret);
    auto passphrase = open_optional_secret(v.key, st.col_blob(7), st.col_blob(8));
    if (!passphrase) return passphrase.error();
    c.key_passphrase = std::move(*passphrase);
    // Saving refuses these, but a vault brought in from elsewhere may hold
    // them; each would be cut short on its way to the peer.
    auto has_nul = [](const std::string& t) { return t.find('\0') != std::string::npos; };
    // The pairs hold pointers to the fields, so the texts are not copied for the check.
    for (auto [text, what] : {std::pair{&c.host, "host"}, std::pair{&c.username, "user name"}})
      if (has_nul(*text)) return Error{fmt::format("The saved connection's {} has a NUL byte", what)};
    if ((c.secret && has_nul(c.secret->str())) || (c.key_passphrase && has_nul(c.key_passphrase->str())))
      return Error{"The saved connection's secret has a NUL byte"};
    return c;
  });
}

// The argument names and types declared here must match what the handlers read, so renaming
// "keyPassphrase" or a field of the record means changing both places.
void register_vault_connection_commands(Catalogue& c) {
  c.quick("list_connections", list_connections);
  c.quick("save_connection", save_connection)
      .args({arg::record("connection", "ConnectionInput",
                         {arg::opt(arg::text("id")), arg::text("name"), arg::text("protocol"),
                          arg::text("host"), arg::u16("port"), arg::text("username"), arg::text("authKind")}),
             arg::opt(arg::text("secret")), arg::opt(arg::text("keyPassphrase"))});
  c.quick("delete_connection", delete_connection).args({arg::text("id")});
  c.quick("save_backup", save_backup).args({arg::text("connectionId"), arg::text("configText")});
  c.quick("list_backups", list_backups).args({arg::text("connectionId")});
  c.quick("delete_backup", delete_backup).args({arg::text("id")});
}

}  // namespace vx
