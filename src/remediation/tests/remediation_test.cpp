/*
 * Tests the fix commands from request to privileged argument list, with shell scripts standing in
 * for pkexec and the system tools. One fixture has a pkexec that records its input and refuses,
 * which shows exactly what would have been run. The other has a pkexec that runs its program, so a
 * log shows which network manager or DNS cache was asked and in what order. In both, a file named
 * argv appears once pkexec has run, so its absence proves that a fix stopped before the prompt.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "remediation/fix_plan.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "util/child.hpp"
#include "util/text.hpp"

using namespace vx;
namespace fs = std::filesystem;

namespace vx {
// Each fixture hands this to its Harness, so the tests call the commands by name as a client
// would.
void register_remediation_commands(Catalogue& c);
}

namespace {

// A fake pkexec named in the elevation setting: records its arguments and
// standard input, then answers like a refused prompt. Root's folders are a
// folder of stand-ins, then the system's; decoys first in the user's
// programs must never run.
class FakePkexec : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testkit::make_temp_dir("vx-fix");
    // The decoys' folder comes first in the user's program path, so a lookup that wrongly used
    // that path would hit a decoy and leave a trace.
    h.set(ProgramPath{dir + ":" + ProgramPath{}.folders});
    for (const char* decoy : {"pkexec", "ip", "resolvectl", "sh"})
      testkit::write_script(dir + "/" + decoy, "#!/bin/sh\necho \"$0\" >> " + dir + "/decoys\n");
    admin = dir + "/admin";
    fs::create_directories(admin);
    h.set(Elevation{admin + "/pkexec", admin + ":" + kRootPath});
    // Each run overwrites argv and stdin, so they describe the latest call. The output has spaces
    // around it to show that the answer is trimmed, and the exit status is 126.
    testkit::write_script(admin + "/pkexec",
                          "#!/bin/sh\n"
                          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                              dir +
                              "/argv\"\n"
                              "cat > \"" +
                              dir +
                              "/stdin\"\n"
                              "echo 'Not authorized' >&2\necho ' partial '\nexit 126\n");
    // systemd-resolved runs here, so flushing has something to flush.
    testkit::write_script(admin + "/resolvectl", "#!/bin/sh\nexit 0\n");
  }
  void TearDown() override {
    // Runs after every test of this fixture: a decoy writes its own path to this file, so the
    // failure message names the program that was wrongly run.
    EXPECT_FALSE(fs::exists(dir + "/decoys")) << testkit::read_file(dir + "/decoys");
    fs::remove_all(dir);
  }
  std::string argv() { return testkit::read_file(dir + "/argv"); }
  std::string dir, admin;
  testkit::Harness h{register_remediation_commands};
};

}  // namespace

// Every value that reaches a root command is one plain argument; anything
// else is a failed Result with the user's text.
TEST(FixValues, OnlyPlainValuesPass) {
  // The lengths 64 and 65 sit on either side of the limit. The refused names cover a shell
  // separator, an inner space, a slash and a leading dash; spaces around a name are trimmed before
  // the check, so they pass.
  struct {
    std::optional<std::string> given;
    const char* error;  // empty: accepted as the trimmed value
  } rows[] = {
      {"eth0", ""},
      {"  en0.100 ", ""},
      {"wg_0:1", ""},
      {std::string(64, 'a'), ""},
      {std::nullopt, "No network interface was provided for this fix."},
      {" \t ", "No network interface was provided for this fix."},
      {std::string(65, 'a'), "interface name is too long."},
      {"eth0;reboot", "Refusing unsafe interface name: eth0;reboot"},
      {"eth0 mtu 9000", "Refusing unsafe interface name: eth0 mtu 9000"},
      {"eth0/x", "Refusing unsafe interface name: eth0/x"},
      {"-f", "Refusing unsafe interface name: -f"},
      {"--help", "Refusing unsafe interface name: --help"},
  };
  for (const auto& r : rows) {
    auto got = remediation::require_interface_name(r.given);
    std::string shown = r.given.value_or("<none>");
    if (*r.error) {
      ASSERT_FALSE(got.ok()) << shown;
      EXPECT_EQ(got.error().text, r.error) << shown;
    } else {
      ASSERT_TRUE(got.ok()) << shown << ": " << got.error().text;
      EXPECT_EQ(*got, trim(*r.given));
    }
  }
  // The label is part of the message, so a second label shows that the text is not tied to
  // interface names.
  auto empty = remediation::check_safe_value("", "MTU");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().text, "Empty MTU.");
}

// Each row must fail with its exact text. 575 and 9001 are one step outside the MTU range, and
// four resolvers are one too many. The MTU of -1 fails earlier than the rest, while the argument
// is read as an unsigned number.
TEST_F(FakePkexec, ValidationRefusesBeforeAnythingRuns) {
  struct {
    const char* req;
    const char* error;
  } rows[] = {
      {R"({"fixId":"set-mtu","interface":"eth0","mtu":575})",
       "MTU 575 is outside the safe range (576–9000)."},
      {R"({"fixId":"set-mtu","interface":"eth0","mtu":9001})",
       "MTU 9001 is outside the safe range (576–9000)."},
      {R"({"fixId":"set-mtu"})", "No network interface was provided for this fix."},
      {R"({"fixId":"set-mtu","interface":"eth0"})", "No MTU value was provided for this fix."},
      {R"({"fixId":"renew-dhcp","interface":"   "})", "No network interface was provided for this fix."},
      {R"({"fixId":"renew-dhcp","interface":null})", "No network interface was provided for this fix."},
      {R"({"fixId":"reset-interface","interface":"eth0;reboot"})",
       "Refusing unsafe interface name: eth0;reboot"},
      {R"({"fixId":"reset-interface","interface":"eth0 mtu 9000"})",
       "Refusing unsafe interface name: eth0 mtu 9000"},
      {R"({"fixId":"renew-dhcp","interface":"--help"})", "Refusing unsafe interface name: --help"},
      {R"({"fixId":"set-dns-resolver","interface":"eth0","resolvers":["1.1.1.1","8.8.8.8","9.9.9.9","1.0.0.1"]})",
       "Too many DNS resolvers (max 3)."},
      {R"({"fixId":"set-dns-resolver","interface":"eth0","resolvers":["dns.example"]})",
       "Not a valid IP address: dns.example"},
      {R"({"fixId":"wifi-off"})", "Fix 'wifi-off' is not available on this build."},
      {R"({"fixId":"set-mtu","interface":"eth0","mtu":-1})", "invalid args `req` for command `apply_fix`: "},
  };
  for (const auto& r : rows) {
    auto a = h.call("apply_fix", std::string(R"({"req":)") + r.req + "}");
    EXPECT_FALSE(a.ok) << r.req;
    // Argument errors carry the JSON reader's reason after the prefix.
    std::string want = r.error;
    // An expected text that ends in ": " is compared as a prefix, because the reason after it
    // belongs to the JSON reader.
    bool prefix = want.ends_with(": ");
    EXPECT_EQ(prefix ? a.error.substr(0, want.size()) : a.error, want) << r.req;
  }
  // One character over the limit of 64, this time through the whole command.
  auto long_name = std::string(65, 'a');
  auto a = h.call("apply_fix", R"({"req":{"fixId":"renew-dhcp","interface":")" + long_name + "\"}}");
  EXPECT_EQ(a.error, "interface name is too long.");
  // One check after all the calls is enough, since any run of pkexec would have left this file
  // behind.
  EXPECT_FALSE(fs::exists(dir + "/argv"));
}

TEST_F(FakePkexec, EveryValueIsItsOwnArgumentAndARefusalIsAResult) {
  // The spaces around the interface name must be gone by the time it becomes an argument.
  auto a = h.call("apply_fix", R"({"req":{"fixId":"set-mtu","interface":"  eth0 ","mtu":1400}})");
  ASSERT_TRUE(a.ok) << a.error;
  // The refusal comes back as a successful call whose value reports failure. Comparing the dumped
  // text also fixes the order of the keys.
  EXPECT_EQ(
      dump_json(a.value),
      R"({"fixId":"set-mtu","success":false,"exitCode":126,"stdout":"partial","stderr":"Not authorized"})");
  // Looked up in root's system folders, as the path differs between systems.
  const std::string ip = find_program_in("ip", kRootPath);
  ASSERT_TRUE(ip.starts_with("/")) << ip;
  EXPECT_EQ(argv(), ip + "\nlink\nset\ndev\neth0\nmtu\n1400\n");

  // Resolver addresses are trimmed one by one, and each becomes an argument of its own after the
  // interface.
  a = h.call(
      "apply_fix",
      R"({"req":{"fixId":"set-dns-resolver","interface":"eth0","resolvers":[" 9.9.9.9 ","149.112.112.112"]}})");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(argv(), admin + "/resolvectl\ndns\neth0\n9.9.9.9\n149.112.112.112\n");
  // With no resolvers in the request, the defaults from FixSettings are used, in their order.
  a = h.call("apply_fix", R"({"req":{"fixId":"set-dns-resolver","interface":"eth0"}})");
  EXPECT_EQ(argv(), admin + "/resolvectl\ndns\neth0\n1.1.1.1\n8.8.8.8\n");

  // A record may also arrive as an array, its values in the declared order: fixId, interface, mtu,
  // resolvers.
  a = h.call("apply_fix", R"({"req":["reset-interface","eth0",null,null]})");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(argv(), ip + "\n-batch\n-\n");
  // Both steps travel on standard input of a single ip run, which is why the argument list above
  // names no interface.
  EXPECT_EQ(testkit::read_file(dir + "/stdin"), "link set dev eth0 down\nlink set dev eth0 up\n");

  a = h.call("apply_fix", R"({"req":{"fixId":"flush-dns"}})");
  EXPECT_EQ(argv(), admin + "/resolvectl\nflush-caches\n");
}

TEST_F(FakePkexec, DefaultResolversAreTheApplicationsSetting) {
  // Replaces the built-in pair. The second address is IPv6, so this also shows that the address
  // check accepts both families.
  h.set(remediation::FixSettings{{"10.0.0.53", "fd00::53"}});
  auto a = h.call("apply_fix", R"({"req":{"fixId":"set-dns-resolver","interface":"eth0"}})");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(argv(), admin + "/resolvectl\ndns\neth0\n10.0.0.53\nfd00::53\n");
}

TEST_F(FakePkexec, MissingPkexecAndFixedFirewallAnswers) {
  fs::remove(admin + "/pkexec");
  auto a = h.call("apply_fix", R"({"req":{"fixId":"flush-dns"}})");
  EXPECT_EQ(a.error,
            "pkexec was not found: install polkit (pkexec) to allow changes that need administrator rights");
  EXPECT_EQ(h.call("check_icmp_firewall").value, true);
  auto f = h.call("fix_icmp_firewall");
  EXPECT_TRUE(f.ok && f.value.is_null());
}

namespace {

// Stand-ins for the network managers, alone on PATH: each records how it was
// called in `log`; pkexec runs its program as given.
class FakeManagers : public ::testing::Test {
 protected:
  // One folder serves as both the user's path and root's, so a program counts as installed exactly
  // when a test has put it there. sh is linked in because the plans that chain two commands look
  // it up like any other program.
  void SetUp() override {
    dir = testkit::make_temp_dir("vx-mgr");
    h.set(ProgramPath{dir});
    h.set(Elevation{dir + "/pkexec", dir});
    fs::create_symlink(find_program_in("sh", kRootPath), dir + "/sh");
    // exec hands over the program's own exit status and output, so success here means that the
    // planned command itself worked.
    testkit::write_script(dir + "/pkexec",
                          "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir + "/argv\"\nexec \"$@\"\n");
  }
  void TearDown() override { fs::remove_all(dir); }
  // A program that logs its arguments, then runs `body` (status, output).
  void fake(const std::string& name, const std::string& body = "exit 0") {
    // Appending keeps the calls in order across programs, so one string comparison checks both
    // which ran and when.
    testkit::write_script(dir + "/" + name,
                          "#!/bin/sh\necho \"" + name + " $*\" >> \"" + dir + "/log\"\n" + body + "\n");
  }
  std::string log() { return testkit::read_file(dir + "/log"); }
  std::string dir;
  testkit::Harness h{register_remediation_commands};
};

}  // namespace

// Checks the order NetworkManager, systemd-networkd, dhclient. Each row sets what the managers
// answer and expects the full log, so a needless question or a second renewal would show up too.
TEST_F(FakeManagers, RenewDhcpGoesToTheManagerInCharge) {
  const std::string connected = R"(echo '100 (connected)')";
  const std::string unmanaged = R"(echo '10 (unmanaged)')";
  // A failing nmcli must count as "not in charge" and let the search go on, not end the fix with
  // an error.
  const std::string nm_down = "echo 'Error: NetworkManager is not running.' >&2; exit 8";
  const std::string networkd_on = R"(echo '  2 eth0 ether routable configured')";
  const std::string networkd_off = R"(echo '  2 eth0 ether routable unmanaged')";
  struct {
    const char* name;
    std::string nmcli, networkctl;
    bool dhclient;
    std::string ran;  // the log after the fix, detection included
  } rows[] = {
      {"NetworkManager", connected, networkd_on, true,
       "nmcli -t -g GENERAL.STATE device show eth0\nnmcli device connect eth0\n"},
      {"systemd-networkd", unmanaged, networkd_on, true,
       "nmcli -t -g GENERAL.STATE device show eth0\nnetworkctl list --no-legend --no-pager eth0\n"
       "networkctl renew eth0\n"},
      {"dhclient", nm_down, networkd_off, true,
       "nmcli -t -g GENERAL.STATE device show eth0\nnetworkctl list --no-legend --no-pager eth0\n"
       "dhclient -r eth0\ndhclient eth0\n"},
      {"dhclient alone", "", "", true, "dhclient -r eth0\ndhclient eth0\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    for (const char* p : {"nmcli", "networkctl", "dhclient", "log"}) fs::remove(dir + "/" + p);
    // An empty body means the program is absent: the script is not written, and the expected log
    // has no question to it.
    if (!r.nmcli.empty()) fake("nmcli", r.nmcli);
    if (!r.networkctl.empty()) fake("networkctl", r.networkctl);
    if (r.dhclient) fake("dhclient");
    auto a = h.call("apply_fix", R"({"req":{"fixId":"renew-dhcp","interface":"eth0"}})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value["success"], true) << a.value;
    EXPECT_EQ(log(), r.ran);
  }

  // Nothing in charge: said before any prompt.
  for (const char* p : {"dhclient", "log", "argv"}) fs::remove(dir + "/" + p);
  // The last row had neither nmcli nor networkctl, so with dhclient removed no way to renew is
  // left.
  auto a = h.call("apply_fix", R"({"req":{"fixId":"renew-dhcp","interface":"eth0"}})");
  EXPECT_EQ(
      a.error,
      "No DHCP client manages eth0: neither NetworkManager nor systemd-networkd is in charge of it, and "
      "dhclient is not installed.");
  EXPECT_FALSE(fs::exists(dir + "/argv"));
}

// Goes through the four cases in turn: both caches running, nscd alone, systemd-resolved alone,
// and neither.
TEST_F(FakeManagers, FlushDnsFlushesWhatCachesHere) {
  // nscd "runs" while this process lives: its command name is what counts.
  fake("nscd", R"([ "$1" = "-i" ] && exit 0; read line)");
  fake("resolvectl", R"([ "$1" = "status" ] && exit 0; exit 0)");
  {
    // The pipe keeps the script waiting in its read, so the process stays alive until it is
    // killed.
    SpawnOptions o;
    o.in = Stdio::Pipe;
    auto daemon = testkit::start({dir + "/nscd"}, o);
    ASSERT_TRUE(daemon);
    // Wait until it is up (its start is logged) before asking.
    testkit::eventually([&] { return !log().empty(); }, std::chrono::seconds(5));
    // Drops the line logged by the daemon's own start, which would otherwise precede the calls
    // being compared.
    fs::remove(dir + "/log");

    auto a = h.call("apply_fix", R"({"req":{"fixId":"flush-dns"}})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value["success"], true) << a.value;
    // The status question comes from detection; the two flushes after it run in one shell, joined
    // so that the second needs the first to succeed.
    EXPECT_EQ(log(), "resolvectl status\nresolvectl flush-caches\nnscd -i hosts\n");

    fake("resolvectl", "exit 1");  // systemd-resolved not running
    fs::remove(dir + "/log");
    a = h.call("apply_fix", R"({"req":{"fixId":"flush-dns"}})");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(log(), "resolvectl status\nnscd -i hosts\n");
    // Reaping matters as well as killing: a dead process not yet reaped still has its name under
    // /proc and would count as running.
    daemon->kill_and_reap();
  }

  fake("resolvectl", R"([ "$1" = "status" ] && exit 0; exit 0)");
  fs::remove(dir + "/log");
  auto a = h.call("apply_fix", R"({"req":{"fixId":"flush-dns"}})");
  ASSERT_TRUE(a.ok) << a.error;
  // The nscd program is still installed here but no longer runs, so it must be neither called nor
  // logged.
  EXPECT_EQ(log(), "resolvectl status\nresolvectl flush-caches\n");

  fake("resolvectl", "exit 1");
  // The flush before this one left the file behind; without removing it the last check could not
  // tell whether pkexec ran again.
  fs::remove(dir + "/argv");
  a = h.call("apply_fix", R"({"req":{"fixId":"flush-dns"}})");
  EXPECT_EQ(a.error,
            "There is no DNS cache to flush on this machine: neither systemd-resolved nor nscd is running.");
  EXPECT_FALSE(fs::exists(dir + "/argv"));
}

// The folder holds just sh and pkexec, so looking up ip fails while the fix is being planned,
// although the request itself is valid.
TEST_F(FakeManagers, AMissingProgramIsSaidBeforeThePrompt) {
  auto a = h.call("apply_fix", R"({"req":{"fixId":"set-mtu","interface":"eth0","mtu":1400}})");
  EXPECT_EQ(a.error, "ip is not installed on this system.");
  EXPECT_FALSE(fs::exists(dir + "/argv"));
}
