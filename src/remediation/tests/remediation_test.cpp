#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lib/testkit.hpp"
#include "remediation/fix_plan.hpp"
#include "util/child.hpp"

using namespace vx;
namespace fs = std::filesystem;

namespace vx {
void register_remediation_commands(Catalogue& c);
}

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A fake pkexec first on PATH: records its arguments and standard input,
// then answers like a refused prompt.
class FakePkexec : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testkit::make_temp_dir("vx-fix");
    old_path = std::getenv("PATH");
    ::setenv("PATH", (dir + ":" + old_path).c_str(), 1);
    testkit::write_script(dir + "/pkexec",
                          "#!/bin/sh\n"
                          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + dir + "/argv\"\n"
                          "cat > \"" + dir + "/stdin\"\n"
                          "echo 'Not authorized' >&2\necho ' partial '\nexit 126\n");
  }
  void TearDown() override {
    ::setenv("PATH", old_path.c_str(), 1);
    fs::remove_all(dir);
  }
  std::string argv() { return read_file(dir + "/argv"); }
  std::string dir, old_path;
  testkit::Harness h{register_remediation_commands};
};

}  // namespace

TEST_F(FakePkexec, ValidationRefusesBeforeAnythingRuns) {
  struct {
    const char* req;
    const char* error;
  } rows[] = {
      {R"({"fixId":"set-mtu","interface":"eth0","mtu":575})", "MTU 575 is outside the safe range (576–9000)."},
      {R"({"fixId":"set-mtu","interface":"eth0","mtu":9001})", "MTU 9001 is outside the safe range (576–9000)."},
      {R"({"fixId":"set-mtu"})", "No network interface was provided for this fix."},
      {R"({"fixId":"set-mtu","interface":"eth0"})", "No MTU value was provided for this fix."},
      {R"({"fixId":"renew-dhcp","interface":"   "})", "No network interface was provided for this fix."},
      {R"({"fixId":"renew-dhcp","interface":null})", "No network interface was provided for this fix."},
      {R"({"fixId":"reset-interface","interface":"eth0;reboot"})", "Refusing unsafe interface name: eth0;reboot"},
      {R"({"fixId":"reset-interface","interface":"eth0 mtu 9000"})",
       "Refusing unsafe interface name: eth0 mtu 9000"},
      {R"({"fixId":"renew-dhcp","interface":"--help"})", "Refusing unsafe interface name: --help"},
      {R"({"fixId":"set-dns-resolver","interface":"eth0","resolvers":["1.1.1.1","8.8.8.8","9.9.9.9","1.0.0.1"]})",
       "Too many DNS resolvers (max 3)."},
      {R"({"fixId":"set-dns-resolver","interface":"eth0","resolvers":["dns.example"]})",
       "Not a valid IP address: dns.example"},
      {R"({"fixId":"wifi-off"})", "Fix 'wifi-off' is not available on this build."},
      {R"({"fixId":"set-mtu","interface":"eth0","mtu":-1})",
       "invalid args `req` for command `apply_fix`: "},
  };
  for (const auto& r : rows) {
    auto a = h.call("apply_fix", std::string(R"({"req":)") + r.req + "}");
    EXPECT_FALSE(a.ok) << r.req;
    // Argument errors carry the JSON reader's reason after the prefix.
    std::string want = r.error;
    bool prefix = want.ends_with(": ");
    EXPECT_EQ(prefix ? a.error.substr(0, want.size()) : a.error, want) << r.req;
  }
  auto long_name = std::string(65, 'a');
  auto a = h.call("apply_fix", R"({"req":{"fixId":"renew-dhcp","interface":")" + long_name + "\"}}");
  EXPECT_EQ(a.error, "interface name is too long.");
  EXPECT_FALSE(fs::exists(dir + "/argv"));
}

TEST_F(FakePkexec, EveryValueIsItsOwnArgumentAndARefusalIsAResult) {
  auto a = h.call("apply_fix", R"({"req":{"fixId":"set-mtu","interface":"  eth0 ","mtu":1400}})");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(dump_json(a.value),
            R"({"fixId":"set-mtu","success":false,"exitCode":126,"stdout":"partial","stderr":"Not authorized"})");
  EXPECT_EQ(argv(), find_program("ip") + "\nlink\nset\ndev\neth0\nmtu\n1400\n");

  a = h.call("apply_fix",
             R"({"req":{"fixId":"set-dns-resolver","interface":"eth0","resolvers":[" 9.9.9.9 ","149.112.112.112"]}})");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(argv(), "resolvectl\ndns\neth0\n9.9.9.9\n149.112.112.112\n");
  a = h.call("apply_fix", R"({"req":{"fixId":"set-dns-resolver","interface":"eth0"}})");
  EXPECT_EQ(argv(), "resolvectl\ndns\neth0\n1.1.1.1\n8.8.8.8\n");

  a = h.call("apply_fix", R"({"req":["reset-interface","eth0",null,null]})");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(argv(), find_program("ip") + "\n-batch\n-\n");
  EXPECT_EQ(read_file(dir + "/stdin"), "link set dev eth0 down\nlink set dev eth0 up\n");

  a = h.call("apply_fix", R"({"req":{"fixId":"flush-dns"}})");
  EXPECT_EQ(argv(), "resolvectl\nflush-caches\n");
}

TEST_F(FakePkexec, MissingPkexecAndFixedFirewallAnswers) {
  ::setenv("PATH", dir.c_str(), 1);
  fs::remove(dir + "/pkexec");
  auto a = h.call("apply_fix", R"({"req":{"fixId":"flush-dns"}})");
  EXPECT_EQ(a.error, "pkexec was not found: install polkit (pkexec) to allow changes that need administrator rights");
  EXPECT_EQ(h.call("check_icmp_firewall").value, true);
  auto f = h.call("fix_icmp_firewall");
  EXPECT_TRUE(f.ok && f.value.is_null());
}
