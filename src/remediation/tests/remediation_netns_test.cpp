// Fixes for real: a pkexec stand-in laid over /usr/bin (the only pkexec the
// fixes run) that runs its program (we are root), acting on a veth inside a
// namespace. A decoy pkexec first on PATH must never run.
#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
namespace fs = std::filesystem;

TEST(FixesInNamespace, SetMtuAndResetInterfaceChangeTheVeth) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root for network namespaces";
  testkit::NetNs ns("vx-fix");
  ns.must("ip link add v0 type veth peer name v1 && ip link set v0 up && ip link set v1 up");
  auto dir = testkit::make_temp_dir("vx-fixns");
  fs::create_directories(dir + "/bin");
  testkit::write_script(dir + "/bin/pkexec",
                        "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + dir + "/argv\nexec \"$@\"\n");
  testkit::write_script(dir + "/pkexec", "#!/bin/sh\necho ran > " + dir + "/decoy\n");
  auto prefix = ns.exec_prefix();
  prefix.insert(
      prefix.end(),
      {"unshare", "-m", "sh", "-c",
       "mount -t overlay overlay -o lowerdir=" + dir + "/bin:/usr/bin /usr/bin && exec \"$@\"", "sh"});
  testkit::CmdHost host(prefix, {"PATH=" + dir + ":" + std::getenv("PATH")});

  auto a = host.call("apply_fix", {{"req", {{"fixId", "set-mtu"}, {"interface", "v0"}, {"mtu", 1280}}}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["success"], true) << a.value;
  EXPECT_EQ(a.value["exitCode"], 0);
  EXPECT_EQ(ns.run("cat /sys/class/net/v0/mtu").out, "1280\n");
  // Root's ip by its absolute path.
  std::string argv = testkit::read_file(dir + "/argv");
  EXPECT_TRUE(argv.starts_with("/") && argv.find("/ip\nlink\nset\ndev\nv0\nmtu\n1280\n") != std::string::npos)
      << argv;

  ns.must("ip link set v0 down");
  a = host.call("apply_fix", {{"req", {{"fixId", "reset-interface"}, {"interface", "v0"}}}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["success"], true) << a.value;
  EXPECT_NE(ns.run("ip -o link show v0").out.find("state UP"), std::string::npos);

  // A failing command is a result, not an error.
  a = host.call("apply_fix", {{"req", {{"fixId", "set-mtu"}, {"interface", "nosuch0"}, {"mtu", 1400}}}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["success"], false);
  EXPECT_NE(a.value["exitCode"], 0);
  EXPECT_FALSE(a.value["stderr"].get<std::string>().empty());
  EXPECT_FALSE(fs::exists(dir + "/decoy"));
  fs::remove_all(dir);
}
