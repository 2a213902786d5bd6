/*
 * Exercises atomic saving in a real temporary directory: the mode a saved file gets, links and
 * targets that are not regular files, what failed or killed writes leave, and which temporaries a
 * sweep deletes. Tests either call save_file_atomically in one go or step through AtomicFile's
 * open, write and commit, which lets them change the directory in between or drop the object
 * uncommitted. Leftovers are found by giving others() the names a test expects; what it returns is
 * unexpected.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "testkit/testkit.hpp"
#include "util/atomic_save.hpp"

using namespace vx;
namespace fs = std::filesystem;

namespace {

mode_t mode_of(const fs::path& p) {
  // lstat reports on a link itself, not its target. The mask keeps the permission and special bits
  // and drops the file type.
  struct stat st = {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}
// Names in `dir` other than the ones given.
std::vector<std::string> others(const fs::path& dir, std::set<std::string> known) {
  // Comes in directory order, so callers that compare it sort it first. A known name that is
  // absent goes unnoticed.
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir))
    if (!known.count(e.path().filename().string())) out.push_back(e.path().filename().string());
  return out;
}

// Gives each test a fresh directory and a umask of 022, because the expected modes depend on it:
// 0666 less 022 is 0644.
class AtomicSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testkit::make_temp_dir("vx-atomic");
    old_umask = ::umask(022);
  }
  // The umask belongs to the whole process, so it is put back for the tests that follow.
  void TearDown() override {
    ::umask(old_umask);
    fs::remove_all(dir);
  }
  // Starts a write of `name` in a child that dies before committing, as a
  // killed program would; its temporary stays behind.
  void killed_write(const std::string& name) {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (auto f = AtomicFile::open((dir / name).string(), {})) (void)(*f)->write("partial");
      ::_exit(0);  // no destructors: the temporary stays
    }
    // Waiting makes sure the child's descriptors are closed before the caller looks at the
    // directory.
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  fs::path dir;
  mode_t old_umask = 0;
};

}  // namespace

TEST_F(AtomicSave, ModesAtCreationAndOnReplace) {
  // "kept" expects 0666 although the umask would cut it to 0644, so an old file's mode has to
  // survive unmasked. "not-kept" expects the requested 0666 less 022, which is 0644, and not the
  // old 0640.
  struct {
    const char* name;
    mode_t existing;  // 0: no old file
    SaveOptions opts;
    mode_t want;
  } cases[] = {
      {"new-default", 0, {}, 0644},
      {"new-secret", 0, {0600, true}, 0600},
      {"kept", 0666, {}, 0666},
      {"secret-over-open", 0666, {0600, true}, 0600},
      {"not-kept", 0640, {0666, false, false}, 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = dir / c.name;
    if (c.existing) {
      // Longer than "new", so writing over it in place would leave a tail that the read below
      // catches. chmod then sets the exact mode, free of the umask.
      std::ofstream(p) << "old content that is longer";
      ::chmod(p.c_str(), c.existing);
    }
    ASSERT_EQ(error_code_of(save_file_atomically(p.string(), "new", c.opts)), 0);
    EXPECT_EQ(testkit::read_file(p), "new");
    EXPECT_EQ(mode_of(p), c.want);
  }
  // A umask that allows more changes nothing for a secret.
  ::umask(0);
  ASSERT_EQ(error_code_of(save_file_atomically((dir / "open-umask").string(), "x", {0600, true})), 0);
  EXPECT_EQ(mode_of(dir / "open-umask"), 0600u);
  EXPECT_TRUE(others(dir, {"new-default", "new-secret", "kept", "secret-over-open", "not-kept", "open-umask"})
                  .empty());
}

TEST_F(AtomicSave, FailuresKeepTheOldFileAndLeaveNoTemporary) {
  fs::create_directory(dir / "sub");
  EXPECT_EQ(error_code_of(save_file_atomically((dir / "sub").string(), "x")), EISDIR);
  EXPECT_EQ(error_code_of(save_file_atomically((dir / "missing/f").string(), "x")), ENOENT);

  std::ofstream(dir / "kept") << "old";
  auto opened = AtomicFile::open((dir / "kept").string(), {});
  ASSERT_TRUE(opened);
  // A reference into the Result, so the reset below destroys the AtomicFile itself.
  auto& f = *opened;
  ASSERT_EQ(error_code_of(f->write("never committed")), 0);
  EXPECT_TRUE(others(dir, {"sub", "kept"}).empty());  // the temporary has no name yet
  // Dropped without a commit: the write is abandoned and the old content stays.
  f.reset();
  EXPECT_EQ(testkit::read_file(dir / "kept"), "old");
  EXPECT_TRUE(others(dir, {"sub", "kept"}).empty());
}

TEST_F(AtomicSave, ALinkIsWrittenThroughAndNothingButARegularFileReplaced) {
  fs::create_directory(dir / "real");
  std::ofstream(dir / "real/target") << "inside";
  ::chmod((dir / "real/target").c_str(), 0640);
  fs::create_symlink(dir / "real/target", dir / "link");
  // A relative target is resolved from the link's own directory, so link2 leads through link to
  // real/target.
  fs::create_symlink("link", dir / "link2");
  fs::create_symlink(dir / "nothing", dir / "dangling");
  fs::create_symlink(dir / "fifo", dir / "to-fifo");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "sub");
  fs::create_symlink(dir / "sub", dir / "to-sub");
  // Making a device node needs privilege; without it the "null" case is skipped.
  bool device = ::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;

  // Through a link, and a link to a link: saved beside the file, links stay.
  for (const char* name : {"link", "link2"}) {
    // The content is the link's own name, so each pass proves its own write. The target ends up
    // holding "link2", which the no-follow check below relies on.
    ASSERT_EQ(error_code_of(save_file_atomically((dir / name).string(), name)), 0) << name;
    EXPECT_TRUE(fs::is_symlink(dir / name));
    EXPECT_EQ(testkit::read_file(dir / "real/target"), name);
  }
  EXPECT_EQ(mode_of(dir / "real/target"), 0640u);
  EXPECT_TRUE(others(dir / "real", {"target"}).empty());

  struct {
    const char* name;
    int code;
    std::string text;
  } refused[] = {
      {"fifo", kNotRegularFile, "not a regular file"},
      {"to-fifo", kNotRegularFile, "not a regular file"},
      {"dangling", kNotRegularFile, "not a regular file"},
      {"sub", EISDIR, "Is a directory"},
      {"to-sub", EISDIR, "Is a directory"},
      {"null", kNotRegularFile, "not a regular file"},
  };
  for (const auto& r : refused) {
    if (std::string(r.name) == "null" && !device) continue;
    SCOPED_TRACE(r.name);
    auto saved = save_file_atomically((dir / r.name).string(), "x");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, r.code);
    // The message names the path the caller passed, even when the refusal is about what a link
    // points to.
    EXPECT_EQ(saved.error().text, "Could not save " + (dir / r.name).string() + ": " + r.text);
  }
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  // Saving through a dangling link must not create its target.
  EXPECT_FALSE(fs::exists(dir / "nothing"));
  if (device) {
    EXPECT_TRUE(fs::is_character_file(dir / "null"));
  }

  // Asked not to follow, a link is refused as it is.
  SaveOptions no_follow;
  no_follow.follow_link = false;
  EXPECT_EQ(error_code_of(save_file_atomically((dir / "link").string(), "x", no_follow)), kNotRegularFile);
  EXPECT_EQ(testkit::read_file(dir / "real/target"), "link2");

  // A target that turns into something else while it is written.
  auto opened = AtomicFile::open((dir / "late").string(), {});
  ASSERT_TRUE(opened);
  auto& f = *opened;
  ASSERT_EQ(error_code_of(f->write("x")), 0);
  // The fifo appears after open has accepted the path, so only a check at commit can refuse it.
  ASSERT_EQ(::mkfifo((dir / "late").c_str(), 0600), 0);
  EXPECT_EQ(error_code_of(f->commit()), kNotRegularFile);
  f.reset();
  EXPECT_TRUE(fs::is_fifo(dir / "late"));
  EXPECT_TRUE(
      others(dir, {"real", "link", "link2", "dangling", "to-fifo", "fifo", "sub", "to-sub", "null", "late"})
          .empty());
}

TEST_F(AtomicSave, AKilledWriteLeavesNothing) {
  std::ofstream(dir / "data.json") << "old";
  killed_write("data.json");
  // The child never reached commit, so its data had no name in the directory and went with the
  // process.
  EXPECT_TRUE(others(dir, {"data.json"}).empty());
  EXPECT_EQ(testkit::read_file(dir / "data.json"), "old");
}

// Files that look like temporaries but that this save did not create.
const char* const kLookalikes[] = {"config.tmp", "config.tmp-abc123", ".config.4000000.0123456789abcdef.tmp"};

TEST_F(AtomicSave, ASaveRemovesNothingButItsOwnTemporary) {
  for (const char* n : kLookalikes) std::ofstream(dir / n) << "user's";
  ASSERT_EQ(error_code_of(save_file_atomically((dir / "config").string(), "new")), 0);
  // A save that fails after its temporary got a name.
  auto opened = AtomicFile::open((dir / "late").string(), {});
  ASSERT_TRUE(opened);
  auto& f = *opened;
  ASSERT_EQ(error_code_of(f->write("x")), 0);
  // A file cannot be renamed over a directory, so the commit fails late. Only failure is checked,
  // not which errno.
  fs::create_directories(dir / "late/inside");
  EXPECT_NE(error_code_of(f->commit()), 0);
  f.reset();
  auto left = others(dir, {"config", "late"});
  std::sort(left.begin(), left.end());
  std::vector<std::string> want(std::begin(kLookalikes), std::end(kLookalikes));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
  for (const char* n : kLookalikes) EXPECT_EQ(testkit::read_file(dir / n), "user's");
}

TEST_F(AtomicSave, SweepTakesOnlyOurUnlockedTemporariesOfTheNamedTargets) {
  // A temporary is a dot, the target's name, a pid, 16 hex digits and ".tmp". The names kept below
  // each miss one part: no leading dot, too few digits, a pid that is not a number, or a target
  // not asked for.
  const std::string dead = ".vault.db.4000000.0123456789abcdef.tmp";
  const std::string held = ".vault.db." + std::to_string(::getpid()) + ".fedcba9876543210.tmp";
  for (const std::string& n : {dead, held, std::string(".known_hosts.json.1.00000000000000aa.tmp")})
    std::ofstream(dir / n) << "partial";
  // Not ours, or not of these targets: kept, locked or not.
  for (const char* n : {"vault.db.tmp", "vault.db.tmp-Ab3xY9", ".vault.db.12.0123.tmp",
                        ".notes.1.0123456789abcdef.tmp", ".vault.db.x1.0123456789abcdef.tmp"})
    std::ofstream(dir / n) << "keep";
  // A live writer holds its temporary locked, whatever its pid says.
  int lock = ::open((dir / held).c_str(), O_RDONLY | O_CLOEXEC);
  // flock belongs to the open file description, so the sweep meets this lock even from the same
  // process. The known_hosts.json temporary carries pid 1, a running process, and still goes: the
  // lock decides, not the pid.
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  // Has to run before the close, which releases the lock.
  remove_stale_temporaries(dir.string(), {"vault.db", "known_hosts.json"});
  ::close(lock);
  auto left = others(dir, {});
  EXPECT_EQ(
      std::set<std::string>(left.begin(), left.end()),
      (std::set<std::string>{".notes.1.0123456789abcdef.tmp", held, ".vault.db.12.0123.tmp",
                             ".vault.db.x1.0123456789abcdef.tmp", "vault.db.tmp", "vault.db.tmp-Ab3xY9"}));
}

TEST_F(AtomicSave, LongNamesStillFit) {
  // File names are usually limited to 255 bytes. Adding the dot, pid, 16 digits and ".tmp" to all
  // 250 would need at least 274, so the temporary cannot carry the full name.
  std::string name(250, 'n');
  ASSERT_EQ(error_code_of(save_file_atomically((dir / name).string(), "x")), 0);
  EXPECT_EQ(testkit::read_file(dir / name), "x");
}
