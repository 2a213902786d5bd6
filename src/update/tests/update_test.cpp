// Self-update end to end: a local HTTPS server with a test CA inside a
// namespace serves manifests and packages signed with the test-only key; a
// per-user copy of a stand-in program checks, installs and relaunches. Runs
// that need more (stand-ins over /usr/bin, a small disk) get a mount
// namespace of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "build_version.hpp"
#include "testkit/first_address_dropped.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "util/child.hpp"
#include "util/test_settings.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// This path, like the temporary folders, is pasted unquoted into shell command lines below, so it
// must not contain spaces or shell characters.
const std::string kFixtures = testkit::source_path("src/update/tests/fixtures");
// The trailing slash lets a file name be appended directly. The name resolves through the hosts
// file written for the namespace, and the port has to match the one the servers below accept on.
const std::string kBase = "https://updates.test:8443/";

// The costly parts (namespace, server, signed releases) are static and built once for the suite.
// Each test gets a home of its own with a fresh prefix, so what one test installs cannot change
// the starting point of another.
class SelfUpdate : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Returning here leaves `ns` null, which is what SetUp looks at to skip each test.
    if (!testkit::can_use_netns()) return;
    ns = new testkit::NetNs("vx-upd");
    dir = testkit::make_temp_dir("vx-upd");
    fs::create_directories(dir + "/www");
    // Makes a CA, then a server certificate signed by it that carries the single name
    // updates.test. The host other.test reaches the same server but is absent from the
    // certificate, which is what the wrong-host case relies on.
    testkit::must(
        "cd " + dir +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key"
        " -out ca.pem -days 2"
        " -subj '/CN=Test Update CA' -addext basicConstraints=critical,CA:TRUE 2>/dev/null"
        " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout srv.key"
        " -out srv.csr -subj '/CN=updates.test' 2>/dev/null && printf 'subjectAltName=DNS:updates.test\\n' > "
        "ext.cnf"
        " && openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
        " -extfile ext.cnf -out srv.pem 2>/dev/null");
    // `ip netns exec` lays the files found in /etc/netns/<name> over /etc for the program it
    // starts, so the two names resolve inside the namespace and the host's own hosts file stays
    // untouched.
    etc = "/etc/netns/" + ns->name();
    fs::create_directories(etc);
    std::ofstream(etc + "/hosts") << "127.0.0.1 updates.test other.test\n";
    // A new network namespace starts with its loopback interface down; without this the server
    // could not be reached on 127.0.0.1.
    ns->must("ip link set lo up");
    SpawnOptions opts;
    opts.out = Stdio::Null;
    opts.err = Stdio::Null;
    // The `exec` makes openssl take the place of the shell, so killing this child stops the server
    // itself. With -WWW it serves files relative to its working directory, hence the `cd`.
    // release() hands the child to the static pointer, which TearDownTestSuite deletes.
    server = testkit::start({"ip", "netns", "exec", ns->name(), "sh", "-c",
                             "cd " + dir +
                                 "/www && exec openssl s_server -quiet -WWW -accept 8443 -cert ../srv.pem "
                                 "-key ../srv.key"},
                            opts)
                 .release();
    ASSERT_TRUE(server);
    // The process exists before its port is open, so the first request of a test could otherwise
    // be refused. The releases can be made after this point because files are read when they are
    // requested.
    testkit::eventually([&] { return ns->run("ss -ltn | grep -q ':8443 '").exit_code() == 0; });
    // The releases: a newer one, one signed by another key, an older one.
    make_release("99.0.0", "new", "test-only-release.key", "newer");
    // The same version and content as `newer`, so the key is the one thing that can get it
    // refused.
    make_release("99.0.0", "new", "test-only-other.key", "otherkey");
    make_release("0.0.1", "old", "test-only-release.key", "older");
    make_release("99.0.0", "new", "test-only-release.key", "legacy", "--legacy");
    // Signed as 98.0.0, offered as 99.0.0.
    make_release("98.0.0", "new", "test-only-release.key", "relabelled");
    // The manifest alone is edited, after signing. The package still verifies and 99.0.0 still
    // counts as newer, so the refusal has to come from the version named in the signature's
    // trusted comment.
    patch_manifest("relabelled", [](Json& m) { m["version"] = "99.0.0"; });
    make_release("99.0.0", "new", "test-only-release.key", "truncated");
    // The server sends the whole file, which is 1000 bytes short of what the manifest now
    // promises; the comparison of received and stated size must catch it.
    patch_manifest("truncated",
                   [](Json& m) { m["platforms"]["linux-x86_64"]["size"] = size_of("truncated") + 1000; });
    make_release("99.0.0", "new", "test-only-release.key", "oversized");
    // The stated size is also the transfer limit, so this download is stopped for being too large
    // before any signature is checked.
    patch_manifest("oversized",
                   [](Json& m) { m["platforms"]["linux-x86_64"]["size"] = size_of("oversized") - 1000; });
    // Small to download, with one large file to unpack.
    make_release("99.0.0", "new", "test-only-release.key", "bigfile", "", 200000);
  }
  // This runs even when the set-up returned early, so the pointers may be null and the paths
  // empty. The server is stopped before the namespace it runs in is deleted.
  static void TearDownTestSuite() {
    if (server) server->kill_and_reap();
    delete server;
    delete ns;
    if (!etc.empty()) fs::remove_all(etc);
    if (!dir.empty()) fs::remove_all(dir);
  }
  static std::uint64_t size_of(const std::string& name) {
    return fs::file_size(dir + "/www/" + name + ".deb");
  }
  // Edits a manifest after it was signed. The file is read and parsed in full before the output
  // stream is opened, because opening it truncates the same file.
  template <class F>
  static void patch_manifest(const std::string& name, F f) {
    Json m = Json::parse(testkit::read_file(dir + "/www/" + name + ".json"));
    f(m);
    std::ofstream(dir + "/www/" + name + ".json") << m.dump();
  }
  // A package whose program writes "relaunched <tag> <its arguments>".
  static void make_release(const std::string& version, const std::string& tag, const std::string& key,
                           const std::string& name, const std::string& flags = "", std::size_t blob = 0) {
    // Each release has its own package tree, named after the release and not the version, since
    // several of them share 99.0.0.
    std::string pkg = dir + "/pkg-" + name;
    fs::create_directories(pkg + "/DEBIAN");
    fs::create_directories(pkg + "/usr/bin");
    fs::create_directories(pkg + "/usr/libexec/vextorin");
    fs::create_directories(pkg + "/usr/share/applications");
    std::ofstream(pkg + "/DEBIAN/control") << "Package: vextorin\nVersion: " << version
                                           << "\nArchitecture: amd64\nMaintainer: Test <t@test>\n"
                                              "Description: test release\n";
    // The tag is filled in now, while `$@` is left for the script to expand when it runs. That
    // output is how the tests see which program was started and with which arguments.
    testkit::write_script(pkg + "/usr/bin/vextorin", "#!/bin/sh\necho relaunched " + tag + " \"$@\"\n");
    testkit::write_script(pkg + "/usr/libexec/vextorin/vextorin-capture", "#!/bin/sh\n# " + tag + "\n");
    std::ofstream(pkg + "/usr/share/applications/ai.gorvel.xuqa.desktop")
        << "[Desktop Entry]\nName=" << tag << "\n";
    // Some padding so that the size cases have room.
    std::ofstream(pkg + "/usr/share/applications/pad") << std::string(8000, 'p');
    // A run of zero bytes packs down to very little. With 200000 of them the download stays below
    // the 100000-byte file limit of the interrupted-update test, while the unpacked file goes over
    // it.
    if (blob) {
      fs::create_directories(pkg + "/usr/share/vextorin");
      std::ofstream(pkg + "/usr/share/vextorin/blob") << std::string(blob, '\0');
    }
    std::string deb = dir + "/www/" + name + ".deb";
    // Without compression the padding keeps its 8000 bytes in the package, so taking 1000 off the
    // size still leaves a sensible number. --root-owner-group records root as the owner whatever
    // user builds the package.
    testkit::must("dpkg-deb --build --root-owner-group " + std::string(blob ? "-Zxz " : "-Znone ") + pkg +
                  " " + deb + " >/dev/null");
    // Signs the package and writes the manifest beside it in the served folder, with a URL that
    // leads back to this same package. `flags` is empty or a single option for the script.
    testkit::must("/usr/bin/python3 " + testkit::source_path("scripts/release_sign.py") + " sign --key " +
                  kFixtures + "/" + key + " --version " + version + " --url " + kBase + name +
                  ".deb --manifest " + dir + "/www/" + name + ".json " + flags + " " + deb);
  }

  // A skip here still runs TearDown, so `home` may be empty there and has to be checked before
  // anything is removed.
  void SetUp() override {
    if (!ns) GTEST_SKIP() << "needs root for network namespaces";
    if (!test_settings_enabled()) GTEST_SKIP() << "needs a build with VX_TEST_SETTINGS=ON";
    home = testkit::make_temp_dir("vx-upd-home");
    fs::create_directories(home + "/prefix/bin");
    // The updater takes the folder two levels above the program as its prefix, here home/prefix,
    // and looks in the release for a program of the same file name. The copy therefore has to sit
    // in bin/ and be called vextorin.
    fs::copy_file(testkit::binary_path("src/update/vx_update_host"), home + "/prefix/bin/vextorin");
    fs::create_directories(home + "/prefix/libexec/vextorin");
    testkit::write_script(home + "/prefix/libexec/vextorin/vextorin-capture", "#!/bin/sh\n# old\n");
    // The state that expect_unchanged compares with. A test that adds files under the prefix
    // afterwards must take the snapshot again.
    before = snapshot();
  }
  void TearDown() override {
    if (!home.empty()) fs::remove_all(home);
  }
  // Maps each regular file under the prefix, by its path relative to `home`, to its content.
  // Directories are not recorded, so one that was merely created does not count as a change.
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(home + "/prefix"))
      if (e.is_regular_file()) out[fs::relative(e.path(), home).string()] = testkit::read_file(e.path());
    return out;
  }
  // Runs the installed copy inside the namespace, in a mount namespace of
  // its own prepared by `setup` (shell commands ending in a command prefix
  // for the program); its whole output.
  std::string run(const std::string& manifest, const std::string& action, const std::string& path_prefix = "",
                  const std::string& setup = "exec") {
    // `setup` ends up inside single quotes, so it must not contain one itself. The lone `sh` after
    // the quotes becomes $0, and the program, data folder and action become "$@". With the default
    // the inner shell runs `exec <program> <data> <action>`; mounts made by a longer `setup`
    // vanish with the namespace.
    std::string line = "ip netns exec " + ns->name() + " env VX_UPDATE_ENDPOINT=" + kBase + manifest +
                       ".json VX_UPDATE_CA_FILE=" + dir + "/ca.pem VX_UPDATE_PUBKEY=$(base64 -w0 " +
                       kFixtures + "/test-only-release.pub) " +
                       (path_prefix.empty() ? "" : "PATH=" + path_prefix + ":$PATH ") + "unshare -m sh -c '" +
                       setup + " \"$@\"' sh " + home + "/prefix/bin/vextorin " + home + "/data " + action +
                       " 2>&1";
    auto r = testkit::sh(line, 60s);
    return r.out;
  }
  // Compares the prefix with `before` and reports every entry left in the data folder's updates
  // directory. The directory itself may exist, since an install creates it before it downloads.
  void expect_unchanged() {
    EXPECT_EQ(snapshot(), before);
    // No download is left behind.
    if (fs::exists(home + "/data/updates"))
      for (auto& e : fs::directory_iterator(home + "/data/updates")) ADD_FAILURE() << e.path();
  }

  // Plain pointers, because these can be made only after the suite knows that namespaces are
  // available; null means that set-up did not get that far.
  static inline testkit::NetNs* ns = nullptr;
  static inline Child* server = nullptr;
  static inline std::string dir, etc;
  std::string home;
  std::map<std::string, std::string> before;
};

}  // namespace

TEST_F(SelfUpdate, NewerReleaseIsInstalledAndRelaunchedWithTheSameArguments) {
  // The date is read back from the manifest because it is set at signing time. Checking first also
  // shows that `check` by itself does not install.
  EXPECT_EQ(run("newer", "check"),
            "{\"version\":\"99.0.0\",\"currentVersion\":\"" VX_VERSION "\",\"date\":" +
                Json::parse(testkit::read_file(dir + "/www/newer.json"))["date"].dump() +
                ",\"body\":\"\"}\n");
  // The first line comes from the old program, the second from the script that replaced it. The
  // script prints its own arguments, so the line proves both that the new file was started and
  // that the data folder and action were passed on.
  EXPECT_EQ(run("newer", "install"), "installed\nrelaunched new " + home + "/data install\n");
  EXPECT_EQ(testkit::read_file(home + "/prefix/libexec/vextorin/vextorin-capture"), "#!/bin/sh\n# new\n");
  EXPECT_EQ(testkit::read_file(home + "/prefix/share/applications/ai.gorvel.xuqa.desktop"),
            "[Desktop Entry]\nName=new\n");
  EXPECT_TRUE(fs::status(home + "/prefix/bin/vextorin").permissions() != fs::perms::none &&
              (fs::status(home + "/prefix/bin/vextorin").permissions() & fs::perms::owner_exec) !=
                  fs::perms::none);
  // Nothing staged is left beside the files.
  for (auto& e : fs::recursive_directory_iterator(home + "/prefix"))
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
}

// The update host's first address drops every packet: the check answers
// after one stagger step, not after a share of the connect limit.
TEST_F(SelfUpdate, DeadFirstAddressCostsOneStep) {
  testkit::FirstAddressDroppedNs dropped("vx-upd-dead", "updates.test");
  ASSERT_TRUE(dropped.ready());
  SpawnOptions quiet;
  quiet.out = Stdio::Null;
  quiet.err = Stdio::Null;
  // The command prefix enters the special namespace; the server command is appended to it as
  // further arguments.
  auto argv = dropped.exec_prefix();
  argv.insert(argv.end(), {"sh", "-c",
                           "cd " + dir +
                               "/www && exec openssl s_server -quiet -WWW -accept 8443 -cert ../srv.pem "
                               "-key ../srv.key"});
  // A server of its own, hiding the suite's static one in this scope: that one listens in another
  // network namespace and cannot be reached from here.
  auto server = testkit::start(argv, quiet);
  ASSERT_TRUE(server);
  ASSERT_TRUE(
      testkit::eventually([&] { return dropped.ns().run("ss -ltn | grep -q ':8443 '").exit_code() == 0; }));
  std::string line = "ip netns exec " + dropped.ns().name() + " env VX_UPDATE_ENDPOINT=" + kBase +
                     "newer.json VX_UPDATE_CA_FILE=" + dir + "/ca.pem VX_UPDATE_PUBKEY=$(base64 -w0 " +
                     kFixtures + "/test-only-release.pub) " + home + "/prefix/bin/vextorin " + home +
                     "/data check 2>&1";
  // The clock starts once the server is known to listen, so the measured time is that of the check
  // and not of the server's start.
  auto t0 = std::chrono::steady_clock::now();
  std::string out = testkit::sh(line, 60s).out;
  auto took = std::chrono::steady_clock::now() - t0;
  server->kill_and_reap();
  EXPECT_TRUE(out.starts_with("{\"version\":\"99.0.0\"")) << out;
  // Far below the 15 s that half of the 30 s connect limit would cost.
  EXPECT_LT(took, 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

TEST_F(SelfUpdate, PlainSignatureIsAcceptedToo) {
  EXPECT_EQ(run("legacy", "install"), "installed\nrelaunched new " + home + "/data install\n");
}

TEST_F(SelfUpdate, RefusedReleasesChangeNothing) {
  // Each case is stopped at a different point: by the signature, the signed version, the received
  // length, the transfer limit, and for `older` by the version comparison, before any download.
  struct Case {
    const char* manifest;
    std::string output;
  } cases[] = {
      {"otherkey",
       "error: The release does not verify against the release key (the signature was made with another "
       "key); "
       "the update was not installed\n"},
      {"relabelled", "error: The signed release is not version 99.0.0; the update was not installed\n"},
      {"truncated", "error: The release download ended after " + std::to_string(size_of("truncated")) +
                        " of " + std::to_string(size_of("truncated") + 1000) +
                        " bytes; the update was not installed\n"},
      {"oversized", "error: The release download is larger than the " +
                        std::to_string(size_of("oversized") - 1000) +
                        " bytes the manifest names; the update was not installed\n"},
      {"older", "error: No newer release than " VX_VERSION " is available\n"},
  };
  // The cases share one home, so a file left behind by one of them would also show up in the
  // checks after the next.
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.manifest, "install"), c.output) << c.manifest;
    expect_unchanged();
  }
  // Finding nothing newer is an error for `install`, which was asked to act, but an ordinary empty
  // answer for `check`.
  EXPECT_EQ(run("older", "check"), "null\n");
}

TEST_F(SelfUpdate, UntrustedCertificateOrWrongHostIsRefused) {
  // The system's trust anchors only, or the test CA for a name the
  // certificate does not carry.
  const std::pair<std::string, std::string> cases[] = {
      {"", kBase}, {"VX_UPDATE_CA_FILE=" + dir + "/ca.pem", "https://other.test:8443/"}};
  for (const auto& [env, base] : cases) {
    // An empty `env` simply disappears from the command line. No release key is passed because a
    // check fetches and reads the manifest without verifying a package.
    std::string line = "ip netns exec " + ns->name() + " env " + env + " VX_UPDATE_ENDPOINT=" + base +
                       "newer.json " + home + "/prefix/bin/vextorin " + home + "/data check 2>&1";
    std::string out = testkit::sh(line, 60s).out;
    // Only the start is compared, since the rest is the reason given by the TLS client.
    EXPECT_TRUE(out.starts_with("error: The update manifest could not be fetched: ")) << base << ": " << out;
  }
  expect_unchanged();
}

// pkexec, apt-get and dpkg-query (an older vextorin is installed) are
// stand-ins laid over /usr/bin; the root step is the real one, its copies
// kept in a fresh /var/cache. pkexec acts for root, whose home in the
// password database is the test's. The password file (and the namespace's
// hosts) are laid over /etc, not bound over /etc/passwd: a bind on the file
// goes when another process (a useradd beside this test) replaces it.
TEST_F(SelfUpdate, PackageInstallHandsOnlyTheVerifiedBytesToThePackageManager) {
  std::string bin = home + "/fakebin", step = home + "/prefix/libexec/vextorin/vextorin-install-update";
  fs::create_directories(bin);
  fs::create_directories(fs::path(step).parent_path());
  fs::copy_file(testkit::binary_path("bin/vextorin-install-update"), step);
  // Taken again because the install step was just added under the prefix; without this
  // expect_unchanged would report it as a change.
  before = snapshot();
  fs::create_directories(home + "/etc");
  // The updater finds the package download folder through the password database, so this single
  // entry moves it from root's real home into the test's.
  std::ofstream(home + "/etc/passwd") << "root:x:0:0:root:" << home << ":/bin/sh\n";
  // The overlay on /etc hides the hosts file that `ip netns exec` put there, so a copy goes into
  // the upper-most layer to keep updates.test resolvable.
  fs::copy_file(etc + "/hosts", home + "/etc/hosts");
  // Records its arguments one per line and copies the last one, the package, so that the test can
  // compare the bytes the package manager was really given.
  testkit::write_script(bin + "/apt-get", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + home +
                                              "/apt-args\nfor a; do last=\"$a\"; done\ncp \"$last\" " + home +
                                              "/installed.deb\n");
  testkit::write_script(bin + "/dpkg-query", "#!/bin/sh\nprintf 'installed 0.0.1'\n");
  auto install_with_pkexec = [&](const std::string& body) {
    testkit::write_script(bin + "/pkexec", "#!/bin/sh\nexport PKEXEC_UID=0\n" + body);
    return run("newer", "install-package", "",
               "mount -t overlay overlay -o lowerdir=" + home +
                   "/etc:/etc /etc && mount -t overlay overlay -o lowerdir=" + bin +
                   ":/usr/bin /usr/bin && mount -t tmpfs -o mode=755 tmpfs /var/cache && exec");
  };
  std::string updates = home + "/.local/share/ai.gorvel.xuqa/updates";
  std::string deb = updates + "/vextorin-99.0.0.deb";
  // `cut` keeps the 64 hex digits and ends them with a newline. That newline stays in `sha` and
  // matches the end of the recorded argument list below.
  std::string sha = testkit::sh("sha256sum " + dir + "/www/newer.deb | cut -c1-64", 10s).out;

  EXPECT_EQ(install_with_pkexec("printf '%s\\n' \"$@\" > " + home + "/pkexec-args\nexec \"$@\"\n"),
            "installed\n");
  EXPECT_EQ(testkit::read_file(home + "/pkexec-args"), step + "\n" + deb + "\n" + sha);
  std::string apt = testkit::read_file(home + "/apt-args");
  // The path under /var/cache shows that the package manager is given the root step's own copy,
  // not the file in the user's folder.
  EXPECT_TRUE(apt.starts_with("install\n-y\n-q\n-o\nDPkg::Lock::Timeout=120\n/var/cache/vextorin/install."))
      << apt;
  EXPECT_EQ(testkit::read_file(home + "/installed.deb"), testkit::read_file(dir + "/www/newer.deb"));
  // Removed so that its absence after the following runs means that apt-get was not called in
  // them.
  fs::remove(home + "/apt-args");

  // Another signed release put in place while the prompt is open never
  // reaches the package manager.
  EXPECT_EQ(install_with_pkexec("cp " + dir + "/www/older.deb \"$2\"\ncp " + dir +
                                "/www/older.deb.minisig \"$2.minisig\"\nexec \"$@\"\n"),
            "error: The downloaded package changed after its signature was checked; the update was not "
            "installed\n");
  // The replacement had a valid signature of its own, so it is the SHA-256 handed over on the
  // command line that tells the two packages apart.
  EXPECT_FALSE(fs::exists(home + "/apt-args"));
  // Nor does an unsigned one.
  std::string out = install_with_pkexec("rm \"$2.minisig\"\nexec \"$@\"\n");
  // The text in the brackets depends on the system error, so the message is compared from both
  // ends.
  EXPECT_TRUE(
      out.starts_with("error: The installer refused the package: the package comes without its release "
                      "signature (") &&
      out.ends_with("; the update was not installed\n"))
      << out;
  EXPECT_FALSE(fs::exists(home + "/apt-args"));

  // What pkexec says when it cannot ask, or is refused.
  const std::string tail = "; the update was not installed\n";
  // `says` goes to standard error and `code` is the exit status. Three different texts share 127,
  // so the status alone cannot select the message.
  struct Case {
    const char* says;
    int code;
    std::string output;
  } cases[] = {
      {"Error getting authority: Error initializing authority: Could not connect: No such file or directory",
       127,
       "error: The administrator prompt could not be shown because the system's authorization service "
       "(polkit) "
       "is not available" +
           tail},
      {"Error creating textual authentication agent: Error opening current controlling terminal for the "
       "process "
       "(`/dev/tty'): No such device or address",
       127,
       "error: The administrator prompt could not be shown because no authentication agent is running" +
           tail},
      {"Error executing command as another user: Not authorized\n\nThis incident has been reported.", 127,
       "error: The administrator prompt was cancelled or refused" + tail},
      {"Error executing command as another user: Request dismissed", 126,
       "error: The administrator prompt was cancelled or refused" + tail},
  };
  for (const auto& c : cases) {
    // The quoted 'MSG' keeps the shell from expanding the here-document; one of the texts contains
    // a backtick.
    EXPECT_EQ(install_with_pkexec(fmt::format("cat >&2 <<'MSG'\n{}\nMSG\nexit {}\n", c.says, c.code)),
              c.output)
        << c.says;
  }
  EXPECT_FALSE(fs::exists(home + "/apt-args"));
  expect_unchanged();
  // expect_unchanged looks in the data folder, while package downloads go to this one, so it needs
  // a check of its own.
  for (auto& e : fs::directory_iterator(updates)) ADD_FAILURE() << e.path();
}

TEST_F(SelfUpdate, UnwritableFolderOfTheCopyIsNamedAndChangesNothing) {
  fs::create_directories(home + "/prefix/share");
  std::string share = home + "/prefix/share";
  // Mode bits would not stop root from writing, so the folder is bound onto itself and that mount
  // made read-only. bin/ stays writable, which lets the install pass its first access check and
  // fail while it prepares files.
  std::string out =
      run("newer", "install", "",
          "mount --bind " + share + " " + share + " && mount -o remount,bind,ro " + share + " && exec");
  EXPECT_EQ(out,
            "error: Preparing the new files failed: Read-only file system (" + share + "/applications)\n");
  expect_unchanged();
}

TEST_F(SelfUpdate, FullDiskIsNamed) {
  fs::create_directories(home + "/data");
  // The stored padding alone is 8000 bytes, and the archive headers and other files push the
  // package past 8 KiB, so the write fails during the download.
  std::string out = run("newer", "install", "", "mount -t tmpfs -o size=8k tmpfs " + home + "/data && exec");
  EXPECT_TRUE(out.starts_with("error: Writing the release download failed: No space left on device")) << out;
  expect_unchanged();
}

// An update killed while it stages its files (here by the file size limit,
// lifted for the unpacking) leaves them; the next start removes them and
// nothing else.
TEST_F(SelfUpdate, NextStartRemovesWhatAnInterruptedUpdateLeft) {
  std::string bin = home + "/fakebin";
  fs::create_directories(bin);
  // The hard limit is left unlimited in the run below, so this wrapper can raise the soft one
  // again and dpkg-deb unpacks the large file in full.
  testkit::write_script(bin + "/dpkg-deb",
                        "#!/bin/sh\nexec prlimit --fsize=unlimited /usr/bin/dpkg-deb \"$@\"\n");
  fs::create_directories(home + "/data/updates");
  // Near misses for the removal: a name shaped like a temporary file but for a target that is not
  // in the release, and ordinary files in both folders.
  const std::string others[] = {home + "/prefix/bin/.notes.999999.0123456789abcdef.tmp",
                                home + "/prefix/bin/notes.txt", home + "/data/updates/notes.txt"};
  for (const auto& f : others) std::ofstream(f) << "not the updater's\n";
  before = snapshot();

  // Copying the 200000-byte file beside its target crosses the soft limit of 100000, and the
  // signal for that ends the process with no chance to tidy up. A core size of 0 keeps a dump from
  // being written.
  std::string out = run("bigfile", "install", bin, "exec prlimit --fsize=100000:unlimited --core=0");
  EXPECT_EQ(out.find("installed"), std::string::npos) << out;
  // The leftovers must exist at this point, or the second half of the test would pass without
  // anything having been removed.
  ASSERT_TRUE(fs::exists(home + "/data/updates/unpacked"));
  ASSERT_TRUE(fs::exists(home + "/data/updates/vextorin-99.0.0.deb"));
  std::size_t temporaries = 0;
  for (auto& e : fs::recursive_directory_iterator(home + "/prefix"))
    temporaries += e.path().filename().string().ends_with(".tmp") ? 1 : 0;
  ASSERT_GE(temporaries, 1u);

  // With this manifest the run installs nothing, so whatever changes in the folders is the work of
  // the start-up removal.
  EXPECT_EQ(run("older", "check"), "null\n");
  EXPECT_EQ(snapshot(), before);
  for (const auto& f : others) EXPECT_TRUE(fs::exists(f)) << f;
  for (auto& e : fs::directory_iterator(home + "/data/updates"))
    EXPECT_EQ(e.path().filename(), "notes.txt") << e.path();
}
