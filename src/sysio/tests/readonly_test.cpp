// A save into a read-only place fails with the system's text and leaves the
// old file as it was. Root ignores directory modes, so the test mounts a
// read-only tmpfs in a mount namespace of its own.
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
class PathDesktop : public DesktopServices {
 public:
  std::string path;
  std::optional<std::string> save_dialog(const std::string&, const std::string&,
                                         const std::vector<FileFilter>&) override {
    return path;
  }
  std::optional<std::string> open_dialog(const std::string&, const std::vector<FileFilter>&) override {
    return std::nullopt;
  }
  void copy_text(const std::string&) override {}
  void print(const WindowRef&) override {}
};
}  // namespace

TEST(SaveReadOnly, OldFileSurvives) {
  std::string dir = testkit::make_temp_dir("vx-ro");
  std::string file = dir + "/notes.txt";
  std::string expect_error;
  if (::geteuid() == 0) {
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m"), 0);
    std::ofstream(file) << "old content";
    ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    expect_error = "Read-only file system (os error 30)";
  } else {
    std::ofstream(file) << "old content";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    expect_error = "Permission denied (os error 13)";
  }
  testkit::Harness h(register_sysio_commands);
  auto desk = std::make_shared<PathDesktop>();
  desk->path = file;
  h.app->set_desktop(desk);
  auto a = h.call("save_text_file", R"({"filename":"notes.txt","contents":"new"})");
  EXPECT_EQ(a.error, expect_error);
  {
    std::ifstream f(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "old content");
  }
  if (::geteuid() == 0) {
    EXPECT_EQ(::umount(dir.c_str()), 0);
  }
  fs::permissions(dir, fs::perms::owner_all);
  fs::remove_all(dir);
}
