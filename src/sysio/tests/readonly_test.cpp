// A save into a read-only or full place fails with a text that names the
// file and leaves the old file as it was. Root ignores directory modes, so
// the tests mount a small tmpfs in a mount namespace of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "sysio/sysio.hpp"
#include "testkit/testkit.hpp"

using namespace vx;
namespace fs = std::filesystem;

namespace {
// Stands in for the desktop so that no dialog opens: a save is answered at once with the path the
// test has set, and opening yields no choice.
class PathDesktop : public DesktopServices {
 public:
  std::string path;
  Result<std::optional<std::string>> save_dialog(const std::string&, const std::string&,
                                                 const std::vector<FileFilter>&) override {
    return std::optional(path);
  }
  Result<std::optional<std::string>> open_dialog(const std::string&,
                                                 const std::vector<FileFilter>&) override {
    return std::optional<std::string>();
  }
  Result<void> copy_text(const std::string&) override { return {}; }
  Result<void> print(const WindowRef&) override { return {}; }
};
}  // namespace

TEST(SaveReadOnly, OldFileSurvives) {
  std::string dir = testkit::make_temp_dir("vx-ro");
  std::string file = dir + "/notes.txt";
  std::string expect_error;
  if (::geteuid() == 0) {
    // From here on mounts belong to a namespace of this process. It has to come before the harness
    // is built, so that threads started later inherit it.
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
    // A new mount namespace can still share mount events with the one it was copied from. Making
    // the whole tree private first keeps the tmpfs from showing up outside.
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m"), 0);
    // The temporary stream closes at the end of the statement. That puts the content in place and
    // leaves no open writer, which would make the read-only remount fail as busy.
    std::ofstream(file) << "old content";
    ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    expect_error = "Could not save " + file + ": Read-only file system";
  } else {
    std::ofstream(file) << "old content";
    // Takes away write permission on the directory, not on the file: entries can still be read,
    // but none can be created, renamed or removed.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    expect_error = "Could not save " + file + ": Permission denied";
  }
  testkit::Harness h(register_sysio_commands);
  auto desk = std::make_shared<PathDesktop>();
  desk->path = file;
  h.app->set_desktop(desk);
  // The error is expected to name the full path from the dialog, not the bare filename passed
  // here.
  auto a = h.call("save_text_file", R"({"filename":"notes.txt","contents":"new"})");
  EXPECT_EQ(a.error, expect_error);
  {
    std::ifstream f(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "old content");
  }
  if (::geteuid() == 0) {
    EXPECT_EQ(::umount(dir.c_str()), 0);
  }
  // Removing the directory's content needs write permission on it again.
  fs::permissions(dir, fs::perms::owner_all);
  fs::remove_all(dir);
}

TEST(SaveFullDisk, NamesTheFileAndKeepsTheOldOne) {
  // Reads the thread count from the kernel's status text. "Threads:" is eight characters long, and
  // stoi skips the blank after it. An unreadable file gives 0, which also leads to the skip.
  auto threads = [] {
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
      if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return 0;
  };
  // A namespace entered later would hold this thread alone.
  if (::geteuid() != 0 || threads() != 1)
    GTEST_SKIP() << "needs root, and a process of its own, to mount a small tmpfs";
  std::string dir = testkit::make_temp_dir("vx-full");
  std::string file = dir + "/notes.txt";
  // Before any thread exists, so every thread of the test sees the mount.
  ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
  ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  // 64 KiB holds the old file easily but not the 256 KiB written below, so the save runs out of
  // space.
  ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k"), 0);
  std::ofstream(file) << "old content";
  testkit::Harness h(register_sysio_commands);
  auto desk = std::make_shared<PathDesktop>();
  desk->path = file;
  h.app->set_desktop(desk);
  Json args{{"filename", "notes.txt"}, {"contents", std::string(256 * 1024, 'x')}};
  auto a = h.call_json("save_text_file", args);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, "Could not save " + file + ": No space left on device");
  EXPECT_EQ(testkit::read_file(file), "old content");
  // The old file must be the only entry, so a failed save may not leave a partial file beside it.
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(::umount(dir.c_str()), 0);
  fs::remove_all(dir);
}
