/*
 * Tests export, import and their dialog forms on real files in a temporary folder. FakeDesktop
 * stands in for the desktop's dialogs: a test sets answer or drop, runs a command, then reads back
 * opened, proposed and title. The commands are judged by their error texts and by what they leave
 * on disk, such as file modes, links, leftover temporaries and the safety copy. There is nothing
 * to export until init has made a vault, and a successful import leaves the vault locked, so a
 * test that wants to read it afterwards has to unlock it again.
 */
#include <sys/sysmacros.h>
#include <unistd.h>

#include <set>

#include "vault_fixture.hpp"

using namespace vx;
using namespace vx::vaulttest;

namespace {

// Answers dialogs from a script: a path, a cancel, or "channel closed".
class FakeDesktop : public DesktopServices {
 public:
  // No value stands for a dialog the user cancelled.
  std::optional<std::string> answer;
  // Wins over answer: while it is set, both dialogs fail whatever answer holds.
  bool drop = false;
  // Counts both kinds of dialog, failed ones included, so 0 proves that none was shown.
  int opened = 0;
  std::string proposed;
  std::string title;
  Result<std::optional<std::string>> save_dialog(const std::string& t, const std::string& name,
                                                 const std::vector<FileFilter>&) override {
    ++opened;
    proposed = name;
    title = t;
    if (drop) return Error{"channel closed"};
    return answer;
  }
  Result<std::optional<std::string>> open_dialog(const std::string& t,
                                                 const std::vector<FileFilter>&) override {
    ++opened;
    title = t;
    if (drop) return Error{"channel closed"};
    return answer;
  }
  Result<void> copy_text(const std::string&) override { return {}; }
  Result<void> print(const WindowRef&) override { return {}; }
};

// Raw bytes, for checks that a file was not touched at all; content() compares rows instead. A
// file that cannot be opened reads as empty.
std::string read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

class TransferTest : public VaultTest {
 protected:
  // The base class goes first because it creates the application that the desktop is attached to.
  // The test keeps its own pointer to the same FakeDesktop, so it can change the script between
  // commands.
  void SetUp() override {
    VaultTest::SetUp();
    desktop = std::make_shared<FakeDesktop>();
    h->app->set_desktop(desktop);
  }
  std::shared_ptr<FakeDesktop> desktop;
};

}  // namespace

TEST_F(TransferTest, ExportNeedsAVaultAndRefusesItself) {
  EXPECT_EQ(err("export_vault", {{"dest", root + "/out.db"}}), "No vault to export yet");
  EXPECT_EQ(err("vault_export_dialog"), "No vault to export yet");
  // The missing vault is noticed before the user is asked for a path.
  EXPECT_EQ(desktop->opened, 0);
  init();
  std::string before = read_all(vault());
  // The folder has to exist, or the path through "sub/.." below would not resolve.
  fs::create_directories(root + "/sub");
  fs::create_symlink(vault(), root + "/link.db");
  // Four spellings of one file: the plain path, doubled slashes, a detour through "..", and a
  // symbolic link. Comparing the paths as text would catch the first alone.
  for (std::string dest : {vault().string(), root + "//ai.gorvel.xuqa//vault.db",
                           root + "/sub/../ai.gorvel.xuqa/vault.db", root + "/link.db"})
    EXPECT_EQ(err("export_vault", {{"dest", dest}}), "Export destination is the vault itself") << dest;
  // A path picked in the dialog has to meet the same check as one passed as an argument.
  desktop->answer = vault().string();
  EXPECT_EQ(err("vault_export_dialog"), "Export destination is the vault itself");
  EXPECT_EQ(read_all(vault()), before);
}

TEST_F(TransferTest, ExportedCopyIsPrivateAndOpens) {
  init();
  ok("save_connection", {{"connection", conn("r1", "c1")}, {"secret", "pw"}});
  fs::path out = fs::path(root) / "out.db";
  // An existing destination with a wider mode: neither its old bytes nor its 0644 may survive the
  // export.
  std::ofstream(out) << "old content that is longer than nothing";
  ::chmod(out.c_str(), 0644);
  EXPECT_TRUE(ok("export_vault", {{"dest", out.string()}}).is_null());
  EXPECT_EQ(mode_of(out), 0600u);
  EXPECT_EQ(content(out), content(vault()));
  // No temporary is left beside it.
  int files = 0;
  // Adds 1 for each regular file directly in root. The data folder is a directory and does not
  // count, which leaves out.db alone.
  for (auto& e : fs::directory_iterator(root)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  // Import the copy elsewhere: same master password opens it.
  ok("vault_lock");
  // With the original gone, whatever opens below can have come from the exported copy alone.
  fs::remove(vault());
  ok("import_vault", {{"src", out.string()}});
  ok("vault_unlock", {{"master", kMaster}});
  VaultState& st = *h->app->states().find<VaultState>();
  // Reading the secret back shows that the salt and the sealed columns travelled together; the key
  // derived after the import still opens them.
  EXPECT_EQ(load_connection_secret(st, "c1").value().secret->str(), "pw");
}

TEST_F(TransferTest, ExportFailureLeavesDestinationIntact) {
  init();
  fs::path sub = fs::path(root) / "ro";
  fs::create_directories(sub);
  std::ofstream(sub / "out.db") << "keep me";
  ::chmod(sub.c_str(), 0500);
  if (::access((sub / "x").c_str(), W_OK) == 0 || ::geteuid() == 0) {
    // root writes anyway: use a missing directory instead
    Answer a = call("export_vault", {{"dest", root + "/missing/out.db"}});
    EXPECT_FALSE(a.ok);
    // The error names the destination as it was given, followed by the system's text for the
    // failure.
    EXPECT_EQ(a.error, "Could not save " + root + "/missing/out.db: No such file or directory");
  } else {
    // Mode 0500 forbids new entries in the folder but leaves out.db itself writable, so a failure
    // here means the export does not write straight into the old file.
    EXPECT_FALSE(call("export_vault", {{"dest", (sub / "out.db").string()}}).ok);
  }
  EXPECT_EQ(read_all(sub / "out.db"), "keep me");
  ::chmod(sub.c_str(), 0700);
}

TEST_F(TransferTest, ExportWritesThroughALinkAndReplacesNothingElse) {
  init();
  ok("save_connection", {{"connection", conn("r1", "c1")}, {"secret", "pw"}});
  fs::path dir = fs::path(root) / "dest";
  fs::create_directories(dir / "real");
  std::ofstream(dir / "real/out.db") << "old";
  fs::create_symlink(dir / "real/out.db", dir / "link.db");
  // Opening a pipe for writing would wait for a reader, so the export has to look at the kind of
  // file first.
  ASSERT_EQ(::mkfifo((dir / "fifo.db").c_str(), 0600), 0);
  fs::create_symlink(dir / "fifo.db", dir / "to-fifo.db");
  // Points at a name that does not exist; an export that followed it would create none.db.
  fs::create_symlink(dir / "none.db", dir / "dangling.db");
  // Making a device node takes privilege, so this case joins the list below just where mknod
  // succeeded.
  bool device = ::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;

  EXPECT_TRUE(ok("export_vault", {{"dest", (dir / "link.db").string()}}).is_null());
  // The link must stay a link while the file it points to gets the new content and mode. Renaming
  // a temporary over link.db would have replaced the link instead.
  EXPECT_TRUE(fs::is_symlink(dir / "link.db"));
  EXPECT_EQ(content(dir / "real/out.db"), content(vault()));
  EXPECT_EQ(mode_of(dir / "real/out.db"), 0600u);

  std::vector<std::string> refused = {"fifo.db", "to-fifo.db", "dangling.db"};
  if (device) refused.push_back("null");
  // The error carries the name the user gave, not the target of the link.
  for (const auto& name : refused)
    EXPECT_EQ(err("export_vault", {{"dest", (dir / name).string()}}),
              "Could not save " + (dir / name).string() + ": not a regular file");
  // The refused entries keep their kind, which shows that none was replaced by a regular file
  // before the refusal.
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.db"));
  EXPECT_TRUE(fs::is_symlink(dir / "to-fifo.db"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.db"));
  EXPECT_FALSE(fs::exists(dir / "none.db"));
  if (device) {
    EXPECT_TRUE(fs::is_character_file(dir / "null"));
  }
}

TEST_F(TransferTest, ImportChecksTheSource) {
  init();
  fs::path text = fs::path(root) / "notes.txt";
  std::ofstream(text) << "hello, not a database";
  const std::string none = root + "/none.db";
  EXPECT_EQ(err("import_vault", {{"src", none}}), "Could not read " + none + ": No such file or directory");
  EXPECT_EQ(err("import_vault", {{"src", text.string()}}), text.string() + " is not a Vextorin vault file");
  EXPECT_EQ(err("import_vault", {{"src", root}}), root + " is a folder, not a vault file");
  // A database with a meta table but without the sealed verifier.
  fs::path partial = fs::path(root) / "partial.db";
  // The vault is open at this point, but no command is writing, so a plain file copy is complete.
  fs::copy_file(vault(), partial);
  sql(partial, "DELETE FROM meta WHERE key = 'verifier_ct'");
  EXPECT_EQ(err("import_vault", {{"src", partial.string()}}),
            partial.string() + " is not a Vextorin vault file");
  // The header alone, without the vault's other tables.
  fs::path bare = fs::path(root) / "bare.db";
  fs::copy_file(vault(), bare);
  sql(bare, "DROP TABLE connections");
  EXPECT_EQ(err("import_vault", {{"src", bare.string()}}), bare.string() + " is not a Vextorin vault file");
  // A vault whose pages after the first were overwritten.
  fs::path broken = fs::path(root) / "broken.db";
  fs::copy_file(vault(), broken);
  {
    std::string bytes = read_all(broken);
    // Without a second page the loop below would change nothing and the test would prove nothing.
    ASSERT_GT(bytes.size(), 4096u);
    // The first page holds SQLite's header and schema and is left whole, so the file still looks
    // like a vault and has to be told apart as damaged rather than foreign.
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = '\x5a';
    std::ofstream(broken, std::ios::binary | std::ios::trunc) << bytes;
  }
  EXPECT_EQ(err("import_vault", {{"src", broken.string()}}), broken.string() + " is a damaged vault file");
  // A refused import leaves the open vault alone; a successful one locks it.
  EXPECT_EQ(ok("vault_status")["unlocked"], true);
}

TEST_F(TransferTest, ImportReplacesAndKeepsSafetyCopy) {
  // Vault B, made elsewhere, with its own password.
  init();
  ok("save_connection", {{"connection", conn("from-b", "b1")}});
  fs::path b = fs::path(root) / "b.db";
  ok("export_vault", {{"dest", b.string()}});
  ok("vault_lock");
  fs::remove(vault());
  // A second vault with another password at the same path, so the two can be told apart by which
  // password opens the file.
  ok("vault_init", {{"master", "another master password"}});
  std::string current = content(vault());
  // A stale journal beside the vault must not roll back into the import.
  std::ofstream(vault().string() + "-journal") << "stale";

  EXPECT_TRUE(ok("import_vault", {{"src", b.string()}}).is_null());
  // Comparing the whole object also shows that there is no "damaged" entry.
  EXPECT_EQ(ok("vault_status"), (Json{{"exists", true}, {"unlocked", false}}));
  fs::path bak = dir() / "vault.db.bak";
  // The safety copy is compared by rows, whereas the imported file below has to match its source
  // byte for byte.
  EXPECT_EQ(content(bak), current);
  EXPECT_EQ(read_all(vault()), read_all(b));
  EXPECT_EQ(mode_of(vault()), 0600u);
  EXPECT_FALSE(fs::exists(vault().string() + "-journal"));
  // This password belonged to the vault that was replaced. The salt and verifier now come from
  // b.db, which was sealed under kMaster.
  EXPECT_EQ(err("vault_unlock", {{"master", "another master password"}}),
            "decryption failed (wrong master password?)");
  ok("vault_unlock", {{"master", kMaster}});
  EXPECT_EQ(ok("list_connections")[0]["name"], "from-b");

  // Importing the vault onto itself leaves it intact (and locked).
  std::string now = read_all(vault());
  // Source and destination are the same file here, so replacing it must not destroy what is being
  // read.
  ok("import_vault", {{"src", vault().string()}});
  EXPECT_EQ(read_all(vault()), now);
  EXPECT_EQ(ok("vault_status")["unlocked"], false);
}

TEST_F(TransferTest, ImportWithoutVaultMakesNoSafetyCopy) {
  init();
  fs::path b = fs::path(root) / "b.db";
  ok("export_vault", {{"dest", b.string()}});
  ok("vault_lock");
  fs::remove(vault());
  desktop->answer = b.string();
  // The dialog form answers true once the import is done, and false on a cancel.
  EXPECT_EQ(ok("vault_import_dialog"), true);
  EXPECT_TRUE(fs::exists(vault()));
  EXPECT_FALSE(fs::exists(dir() / "vault.db.bak"));
}

TEST_F(TransferTest, Dialogs) {
  init();
  desktop->answer = std::nullopt;
  // A cancel is an answer and not an error, and a cancelled import does not lock the vault.
  EXPECT_EQ(ok("vault_export_dialog"), false);
  EXPECT_EQ(ok("vault_import_dialog"), false);
  EXPECT_EQ(ok("vault_status")["unlocked"], true);
  desktop->drop = true;
  EXPECT_EQ(err("vault_export_dialog"), "channel closed");
  EXPECT_EQ(err("vault_import_dialog"), "channel closed");
  desktop->drop = false;
  desktop->answer = root + "/chosen.db";
  EXPECT_EQ(ok("vault_export_dialog"), true);
  EXPECT_EQ(desktop->proposed, "vextorin-vault.db");
  EXPECT_EQ(desktop->title, "Export Vault");
  EXPECT_EQ(mode_of(root + "/chosen.db"), 0600u);
  // The destination exists by now, so this also exports over an earlier copy.
  EXPECT_EQ(ok("vault_export_dialog", {{"title", "Exporter le coffre"}}), true);
  EXPECT_EQ(desktop->title, "Exporter le coffre");
  // Reads chosen.db, the file exported just above, since answer still names it.
  EXPECT_EQ(ok("vault_import_dialog"), true);
  EXPECT_EQ(desktop->title, "Import Vault");
  EXPECT_EQ(ok("vault_status")["unlocked"], false);
}

TEST_F(TransferTest, OnlyDeadTemporariesInTheDataDirectoryGo) {
  init();
  fs::path docs = fs::path(root) / "docs";
  fs::create_directories(docs);
  // A set of bare names, so that two listings compare equal whatever order the directory yields.
  auto entries = [](const fs::path& d) {
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(d)) names.insert(e.path().filename().string());
    return names;
  };
  auto before = entries(dir());
  // Temporaries of copies cut short by a killed process, in our own form.
  for (const char* n :
       {".vault.db.4000000.0123456789abcdef.tmp", ".vault.db.bak.4000000.00112233445566ff.tmp"})
    std::ofstream(dir() / n) << "half a vault";
  std::ofstream(dir() / "vault.db.notes") << "not ours";
  // The user's own files beside an export: never touched.
  std::set<std::string> users = {"backup.db.tmp", "backup.db.tmp-Draft1",
                                 ".backup.db.4000000.0123456789abcdef.tmp"};
  // The last name has the same form as the temporaries above. It must survive because it lies
  // outside the data directory.
  for (const auto& n : users) std::ofstream(docs / n) << "user's";

  // The first command since the leftovers appeared; they have to be gone by the time it returns.
  ok("vault_status");
  auto after = entries(dir());
  after.erase("vault.db.notes");
  EXPECT_EQ(after, before);
  ok("export_vault", {{"dest", (docs / "backup.db").string()}});
  users.insert("backup.db");
  // Equality works both ways: no user file is missing, and the export left no temporary of its
  // own.
  EXPECT_EQ(entries(docs), users);
}
