// Import and export run as an unprivileged user: a file only root may read is
// refused for that reason, with its name, not called "no vault".
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
namespace fs = std::filesystem;

TEST(VaultAsUser, RootOnlyFilesAreRefusedForWhatTheyAre) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::string root = testkit::make_temp_dir("vx-vault-user");
  ::chmod(root.c_str(), 0777);
  std::string data = root + "/data";
  fs::create_directories(data);
  ::chmod(data.c_str(), 0777);
  testkit::CmdHost host({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
                        {"XDG_DATA_HOME=" + data});
  ASSERT_TRUE(host.call("vault_init", {{"master", "correct horse battery"}}).ok);
  // A sound vault, then readable by root alone.
  std::string locked = root + "/root-only.db";
  ASSERT_TRUE(host.call("export_vault", {{"dest", locked}}).ok);
  ASSERT_EQ(::chown(locked.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0600), 0);
  std::string closed = root + "/closed";
  fs::create_directories(closed);
  ::chmod(closed.c_str(), 0700);

  EXPECT_EQ(host.call("import_vault", {{"src", locked}}).error,
            "Could not read " + locked + ": Permission denied");
  EXPECT_EQ(host.call("export_vault", {{"dest", closed + "/out.db"}}).error,
            "Could not save " + closed + "/out.db: Permission denied");
  // The vault is still the user's own and open.
  EXPECT_EQ(host.call("vault_status").value["unlocked"], true);
  fs::remove_all(root);
}
