/*
 * Checks the two stages between a requested name and the disk: check_tftp_filename, which turns
 * request text into a relative name or an error, and ServedDir, which reads and saves beneath one
 * folder. The name table touches no files, while the ServedDir tests get a fresh tree with links
 * that stay inside it and links that leave it. Saves and refusals are checked by their code, 0
 * meaning success, and then by what is on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "testkit/testkit.hpp"
#include "tftp/files.hpp"

using namespace vx;
namespace fs = std::filesystem;

namespace {
std::string name_or_error(std::string_view requested) {
  auto r = check_tftp_filename(requested);
  if (r) return r->relative;
  return "!" + r.error().text;
}
// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next line runs.
void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
}  // namespace

TEST(TftpFilename, Table) {
  const std::string traversal = "!" + std::string(kTraversalRejected);
  const std::string empty = "!" + std::string(kEmptyFilename);
  // Leading slashes and backslashes go first, so "//./" is refused for the "./" it leaves, while
  // "/" leaves nothing and counts as empty. A later "." is only dropped: "a/." gives "a".
  struct {
    const char* in;
    std::string want;
  } cases[] = {
      {"/pxelinux.0", "pxelinux.0"},
      {"  a//b/./c ", "a/b/c"},
      {"\\\\/\\win\\boot.ini", "win\\boot.ini"},
      {"../etc/hosts", traversal},
      {"dir/../x", traversal},
      {"./boot.bin", traversal},
      {"/", empty},
      {"//./", traversal},
      {"   ", empty},
      {"a/.", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(name_or_error(c.in), c.want) << c.in;
}

class ServedDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testkit::make_temp_dir("vx-tftp-files");
    fs::create_directories(root / "served/sub");
    write(root / "secret", "outside");
    fs::create_symlink(root / "secret", root / "served/link");
    // The target resolves from served/sub, so "sub/up/secret" names the secret file in root.
    fs::create_symlink("../..", root / "served/sub/up");
    fs::create_symlink("sub", root / "served/inner");
    write(root / "served/sub/in.txt", "inside");
    auto opened = ServedDir::open((root / "served").string());
    ASSERT_TRUE(opened);
    dir = *opened;
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
  std::shared_ptr<ServedDir> dir;
};

TEST_F(ServedDirTest, LinksCannotLeadOutside) {
  EXPECT_EQ(error_code_of(dir->read_file("link")), EXDEV);
  EXPECT_EQ(error_code_of(dir->read_file("sub/up/secret")), EXDEV);
  EXPECT_EQ(error_code_of(dir->begin_save("sub/up/new")), EXDEV);
  EXPECT_EQ(error_code_of(dir->save_file("sub/up/secret", "x")), EXDEV);
  EXPECT_EQ(testkit::read_file(root / "secret"), "outside");
  // A link that stays inside is followed.
  auto inside = dir->read_file("inner/in.txt");
  ASSERT_TRUE(inside) << inside.error().text;
  EXPECT_EQ(*inside, "inside");
  EXPECT_EQ(error_code_of(dir->begin_save("inner/new")), 0);
  EXPECT_EQ(error_code_of(dir->begin_save("missing/new")), ENOENT);
  EXPECT_EQ(error_code_of(dir->read_file("sub")), EISDIR);
  // A plain blocking open of a FIFO waits for a writer, so a reader that did that would hang here
  // instead of failing.
  ASSERT_EQ(::mkfifo((root / "served/pipe").c_str(), 0600), 0);
  EXPECT_EQ(error_code_of(dir->read_file("pipe")), EINVAL);
}

TEST_F(ServedDirTest, SaveReplacesOnlyARegularFile) {
  EXPECT_EQ(error_code_of(dir->save_file("sub/in.txt", "new")), 0);
  EXPECT_EQ(testkit::read_file(root / "served/sub/in.txt"), "new");
  EXPECT_EQ(error_code_of(dir->save_file("fresh.bin", "x")), 0);
  EXPECT_EQ(testkit::read_file(root / "served/fresh.bin"), "x");

  // A link, a FIFO or a directory at the name stays as it is; so does what
  // a link points at.
  ASSERT_EQ(::mkfifo((root / "served/pipe").c_str(), 0600), 0);
  for (const char* name : {"link", "inner", "pipe"}) {
    SCOPED_TRACE(name);
    // Only the last component is held to this: begin_save("inner/new") goes through the same link
    // and succeeds.
    EXPECT_EQ(error_code_of(dir->save_file(name, "new")), kNotRegularFile);
  }
  EXPECT_EQ(error_code_of(dir->save_file("sub", "new")), EISDIR);
  EXPECT_TRUE(fs::is_symlink(root / "served/link"));
  EXPECT_EQ(testkit::read_file(root / "secret"), "outside");
  EXPECT_TRUE(fs::is_fifo(root / "served/pipe"));

  EXPECT_EQ(error_code_of(dir->save_file("missing/f.bin", "x")), ENOENT);
  // Counts names that start with a dot, such as a temporary left by a save; rfind at position 0
  // matches only there.
  int entries = 0;
  for (auto& e : fs::directory_iterator(root / "served"))
    entries += e.path().filename().string().rfind(".", 0) == 0;
  EXPECT_EQ(entries, 0);
}
