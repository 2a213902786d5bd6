/*
 * Checks how a dialog's starting folder is chosen: by the kind of file, using the folder last
 * remembered for that kind while it still exists on disk, else the caller's fallback.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dialog_folders.hpp"
#include "testkit/testkit.hpp"

using vx::shell::DialogFolders;
namespace fs = std::filesystem;

TEST(DialogFolders, KindIsTheExtension) {
  // The name's own extension wins over the filters, in lower case: .MD gives md, not txt.
  EXPECT_EQ(DialogFolders::kind_of("health-2026-01-02.MD", {"txt"}), "md");
  // With no name, the first filter decides.
  EXPECT_EQ(DialogFolders::kind_of("", {"DB", "sqlite"}), "db");
  EXPECT_EQ(DialogFolders::kind_of("notes", {}), "");
}

TEST(DialogFolders, LastFolderOfTheKindElseTheFallback) {
  std::string root = vx::testkit::make_temp_dir("vx-dialogs");
  // Made on disk because a remembered folder that is missing yields the fallback.
  fs::create_directories(fs::path(root) / "reports");
  fs::create_directories(fs::path(root) / "pictures");
  DialogFolders f;
  EXPECT_EQ(f.start_folder("md", "/home/me/Documents"), "/home/me/Documents");
  f.remember("md", root + "/reports/a.md");
  f.remember("png", root + "/pictures/b.png");
  EXPECT_EQ(f.start_folder("md", "/home/me"), root + "/reports");
  EXPECT_EQ(f.start_folder("png", "/home/me"), root + "/pictures");
  // Nothing was remembered for pdf, and other kinds' folders are not borrowed.
  EXPECT_EQ(f.start_folder("pdf", "/home/me"), "/home/me");
  // A folder that has gone since is not opened.
  fs::remove_all(fs::path(root) / "reports");
  EXPECT_EQ(f.start_folder("md", "/home/me"), "/home/me");
  fs::remove_all(root);
}
