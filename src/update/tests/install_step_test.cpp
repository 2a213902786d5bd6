// The root update step as pkexec runs it: as root, with PKEXEC_UID naming
// the user. Each run gets a mount namespace with a password database that
// adds two test users (homes in a test folder) and a cache folder the test
// can look into. Packages are tiny .debs signed with the test-only key; the
// package manager works on a test root (apt's configuration and dpkg
// --root, through a stand-in for apt-get) where an older vextorin is
// installed, so nothing reaches the machine's own packages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"
#include "update/install_step.hpp"
#include "util/child.hpp"
#include "util/test_settings.hpp"

using namespace vx;
using update::package_updates_folder;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kFixtures = testkit::source_path("src/update/tests/fixtures");
constexpr uid_t kAlice = 4101, kBob = 4102;

class InstallStep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0 || !test_settings_enabled()) return;
    dir = testkit::make_temp_dir("vx-step");
    fs::create_directories(dir + "/etc");
    std::ofstream(dir + "/etc/passwd")
        << testkit::read_file("/etc/passwd") << "vxalice:x:" << kAlice << ":" << kAlice << "::" << dir
        << "/alice:/bin/sh\nvxbob:x:" << kBob << ":" << kBob << "::" << dir << "/bob:/bin/sh\n";
    make_deb("new", "vextorin", "99.0.0", "test-only-release.key");
    make_deb("otherkey", "vextorin", "99.0.0", "test-only-other.key");
    make_deb("othername", "not-vextorin", "99.0.0", "test-only-release.key");
    make_deb("older", "vextorin", "0.0.1", "test-only-release.key");
    make_deb("same", "vextorin", "1.0.0", "test-only-release.key");
    // apt-get install -y -q -o DPkg::Lock::Timeout=N <deb>, as dpkg on the
    // test root under the front-end lock the step holds; or the text apt
    // gives when a lock is taken from under it (dir/apt-says).
    testkit::write_script(dir + "/apt-get", "#!/bin/sh\nif [ -s " + dir + "/apt-says ]; then cat " + dir +
                                                "/apt-says >&2; exit 100; fi\n"
                                                "[ \"$DPKG_FRONTEND_LOCKED\" = 1 ] || exit 99\n"
                                                "for a; do deb=\"$a\"; done\nexec dpkg --root=" +
                                                dir + "/run/root -i \"$deb\"\n");
  }
  static void TearDownTestSuite() {
    if (!dir.empty()) fs::remove_all(dir);
  }
  // dir/debs/<name>.deb and its .minisig: a package whose program prints `name`.
  static void make_deb(const std::string& name, const std::string& package, const std::string& version,
                       const std::string& key) {
    std::string pkg = dir + "/pkg-" + name;
    fs::create_directories(pkg + "/DEBIAN");
    fs::create_directories(pkg + "/usr/bin");
    std::ofstream(pkg + "/DEBIAN/control") << "Package: " << package << "\nVersion: " << version
                                           << "\nArchitecture: all\nMaintainer: Test <t@test>\n"
                                              "Description: test release\n";
    testkit::write_script(pkg + "/usr/bin/" + package, "#!/bin/sh\necho " + name + "\n");
    fs::create_directories(dir + "/debs");
    std::string deb = dir + "/debs/" + name + ".deb";
    testkit::must("dpkg-deb --build --root-owner-group -Znone " + pkg + " " + deb + " >/dev/null");
    testkit::must("/usr/bin/python3 " + testkit::source_path("scripts/release_sign.py") + " sign --key " +
                  kFixtures + "/" + key + " --version " + version + " --url https://updates.test/" + name +
                  ".deb --manifest " + dir + "/debs/" + name + ".json " + deb);
  }
  static std::string sha256_of(const std::string& path) {
    return testkit::sh("sha256sum " + path + " | cut -c1-64", 10s).out.substr(0, 64);
  }

  void SetUp() override {
    if (dir.empty()) GTEST_SKIP() << "needs root and a build with VX_TEST_SETTINGS=ON";
    // Open to all down to the cache folder, so that only the step's own
    // modes keep other users out.
    run_dir = dir + "/run";
    fs::remove_all(run_dir);
    fs::create_directories(run_dir);
    fs::permissions(dir, fs::perms(0755));
    fs::permissions(run_dir, fs::perms(0755));
    // vextorin 1.0.0 is installed in the package manager's root.
    root = run_dir + "/root";
    fs::create_directories(root + "/var/lib/dpkg/info");
    fs::create_directories(root + "/var/lib/dpkg/updates");
    std::ofstream(root + "/var/lib/dpkg/status")
        << "Package: vextorin\nStatus: install ok installed\nVersion: 1.0.0\nArchitecture: all\n"
           "Maintainer: Test <t@test>\nDescription: installed\n\n";
    std::ofstream(root + "/var/lib/dpkg/info/vextorin.list") << "";
    std::ofstream(root + "/var/lib/dpkg/available") << "";
    cache = run_dir + "/cache";
    fs::create_directories(cache);
    fs::permissions(cache, fs::perms(0755));
    for (auto [user, uid] : {std::pair{"alice", kAlice}, std::pair{"bob", kBob}}) {
      std::string home = dir + "/" + user;
      fs::remove_all(home);
      fs::create_directories(package_updates_folder(home));
      testkit::must("chown -R " + std::to_string(uid) + ":" + std::to_string(uid) + " " + home);
      fs::permissions(package_updates_folder(home), fs::perms::owner_all);
    }
  }
  void TearDown() override {
    if (!run_dir.empty()) fs::remove_all(run_dir);
  }

  static std::string updates(const std::string& user) { return package_updates_folder(dir + "/" + user); }
  // Puts dir/debs/<deb>.deb (and its signature unless told not to) into
  // `folder` as `name`, owned by `uid` with `mode`.
  static std::string put(const std::string& deb, const std::string& folder, uid_t uid, bool signature = true,
                         const std::string& name = "vextorin-99.0.0.deb", fs::perms mode = fs::perms(0644)) {
    std::string path = folder + "/" + name;
    fs::copy_file(dir + "/debs/" + deb + ".deb", path, fs::copy_options::overwrite_existing);
    std::vector<std::string> files{path};
    if (signature) {
      fs::copy_file(dir + "/debs/" + deb + ".deb.minisig", path + ".minisig",
                    fs::copy_options::overwrite_existing);
      files.push_back(path + ".minisig");
    }
    for (const auto& f : files) {
      EXPECT_EQ(::chown(f.c_str(), uid, uid), 0);
      fs::permissions(f, mode);
    }
    return path;
  }

  // The step's command line as pkexec would start it, inside its mount
  // namespace; `env` adds settings. The password file is laid over /etc:
  // a bind on /etc/passwd itself goes when a useradd beside the test
  // replaces that file.
  std::string line(const std::string& package, const std::string& sha, const std::string& env = "",
                   const char* pkexec_uid = "4101") {
    return "env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin " +
           (pkexec_uid ? std::string("PKEXEC_UID=") + pkexec_uid + " " : "") +
           "VX_UPDATE_PUBKEY=$(base64 -w0 " + kFixtures +
           "/test-only-release.pub) VX_UPDATE_DPKG_ROOT=" + root + " VX_UPDATE_APT_GET=" + dir + "/apt-get " +
           env + " unshare -m sh -c 'mount -t overlay overlay -o lowerdir=" + dir +
           "/etc:/etc /etc && mount --bind " + cache + " /var/cache && exec \"$@\"' sh " +
           testkit::binary_path("bin/vextorin-install-update") + " '" + package + "' " + sha + " 2>&1";
  }
  CaptureResult step(const std::string& package, const std::string& sha, const std::string& env = "",
                     const char* pkexec_uid = "4101") {
    return testkit::sh(line(package, sha, env, pkexec_uid), 60s);
  }

  std::string installed() {
    return testkit::sh("dpkg-query --root=" + root + " -W -f='${db:Status-Status} ${Version}' vextorin", 10s)
        .out;
  }
  // Nothing of the step is left, and what it made is root's alone.
  void expect_cache_clean() {
    std::string folder = cache + "/vextorin";
    if (!fs::exists(folder)) return;
    struct stat st = {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    for (auto& e : fs::recursive_directory_iterator(folder)) ADD_FAILURE() << "left behind: " << e.path();
  }

  static inline std::string dir;
  std::string run_dir, root, cache;
};

}  // namespace

TEST_F(InstallStep, InstallsANewerSignedVextorinOfTheCallingUser) {
  std::string deb = put("new", updates("alice"), kAlice);
  auto r = step(deb, sha256_of(deb));
  EXPECT_EQ(r.exit_code(), 0) << r.out;
  EXPECT_EQ(installed(), "installed 99.0.0");
  EXPECT_EQ(testkit::read_file(root + "/usr/bin/vextorin"), "#!/bin/sh\necho new\n");
  expect_cache_clean();
  // The user's files are the caller's to remove.
  EXPECT_TRUE(fs::exists(deb));
}

TEST_F(InstallStep, RefusesWhatItDidNotCheckItself) {
  // A root-only file and a link, each planted in Alice's folder.
  auto root_only = [&] {
    return put("new", updates("alice"), 0, true, "vextorin-99.0.0.deb", fs::perms(0600));
  };
  auto link_to_bobs = [&] {
    std::string bobs = put("new", updates("bob"), kBob);
    std::string link = updates("alice") + "/vextorin-99.0.0.deb";
    fs::create_symlink(bobs, link);
    fs::copy_file(bobs + ".minisig", link + ".minisig");
    EXPECT_EQ(::chown((link + ".minisig").c_str(), kAlice, kAlice), 0);
    return link;
  };
  auto folder_is_a_link = [&] {
    put("new", updates("bob"), kAlice);
    fs::remove(updates("alice"));
    fs::create_symlink(updates("bob"), updates("alice"));
    return updates("alice") + "/vextorin-99.0.0.deb";
  };
  auto outside = [&] {
    std::string other = dir + "/alice/Downloads";
    fs::create_directories(other);
    testkit::must("chown -R 4101:4101 " + other);
    return put("new", other, kAlice);
  };
  struct Case {
    const char* name;
    std::function<std::string()> plant;
    int code;
    std::string says;
  } cases[] = {
      {"unsigned", [&] { return put("new", updates("alice"), kAlice, false); }, update::kStepRefused,
       "the package comes without its release signature"},
      {"signed with another key", [&] { return put("otherkey", updates("alice"), kAlice); },
       update::kStepRefused,
       "the package is not signed with the release key (the signature was made with another key)"},
      {"another package's name", [&] { return put("othername", updates("alice"), kAlice); },
       update::kStepRefused, "the package is \"not-vextorin\", not vextorin"},
      {"an older version", [&] { return put("older", updates("alice"), kAlice); }, update::kStepRefused,
       "version 0.0.1 is not newer than the installed 1.0.0"},
      {"the installed version", [&] { return put("same", updates("alice"), kAlice); }, update::kStepRefused,
       "version 1.0.0 is not newer than the installed 1.0.0"},
      {"a root-only file", root_only, update::kStepRefused, "does not belong to the calling user"},
      {"a file of another user", [&] { return put("new", updates("alice"), kBob); }, update::kStepRefused,
       "does not belong to the calling user"},
      {"another user's folder", [&] { return put("new", updates("bob"), kBob); }, update::kStepRefused,
       "is not a package in the calling user's updates folder " + updates("alice")},
      {"a link to another user's file", link_to_bobs, update::kStepRefused, "is a link, not a file"},
      {"an updates folder that is a link", folder_is_a_link, update::kStepRefused,
       "cannot be opened without following a link"},
      {"a file outside the updates folder", outside, update::kStepRefused,
       "is not a package in the calling user's updates folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::string package = c.plant();
    auto r = step(package, sha256_of(package));
    EXPECT_EQ(r.exit_code(), c.code) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(installed(), "installed 1.0.0");
    EXPECT_FALSE(fs::exists(root + "/usr/bin/vextorin"));
    expect_cache_clean();
  }
}

TEST_F(InstallStep, BytesOtherThanTheVerifiedOnesOrNoCallerAreRefused) {
  std::string deb = put("new", updates("alice"), kAlice);
  auto r = step(deb, std::string(64, '0'));
  EXPECT_EQ(r.exit_code(), update::kStepNotVerified) << r.out;
  EXPECT_EQ(r.out, "the package is not the one whose signature the program verified\n");
  r = step(deb, sha256_of(deb), "", nullptr);
  EXPECT_EQ(r.exit_code(), update::kStepUsage) << r.out;
  EXPECT_EQ(installed(), "installed 1.0.0");
  expect_cache_clean();
}

// While another package manager holds the lock, the step waits with its
// copy made, in a folder only root can enter; it installs once the lock is
// free, and gives up after its bound.
TEST_F(InstallStep, WaitsForThePackageLockWithItsCopyKeptFromOtherUsers) {
  // An older release left the cache folder open to all.
  fs::create_directories(cache + "/vextorin");
  fs::permissions(cache + "/vextorin", fs::perms(0755));
  std::string lock = root + "/var/lib/dpkg/lock-frontend";
  auto hold_lock = [&] {
    fs::remove(run_dir + "/held");
    SpawnOptions o;
    o.in = Stdio::Pipe;
    auto holder =
        testkit::start({"/usr/bin/python3", "-c",
                        "import fcntl, sys\nf = open(sys.argv[1], 'a')\nfcntl.lockf(f, fcntl.LOCK_EX)\n"
                        "open(sys.argv[2], 'w').close()\nsys.stdin.read()\n",
                        lock, run_dir + "/held"},
                       o);
    EXPECT_TRUE(testkit::eventually([&] { return fs::exists(run_dir + "/held"); }));
    return holder;
  };
  std::string deb = put("new", updates("alice"), kAlice);

  auto holder = hold_lock();
  auto waiting = testkit::start({"sh", "-c", line(deb, sha256_of(deb)) + " > " + run_dir + "/out"});
  std::string copy;
  ASSERT_TRUE(testkit::eventually([&] {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(cache + "/vextorin", ec))
      if (e.path().filename() == "vextorin.deb") copy = e.path().string();
    return !copy.empty();
  }));
  EXPECT_FALSE(waiting->wait_until(std::chrono::steady_clock::now() + 1s));
  for (const auto& [path, mode] :
       {std::pair{cache + "/vextorin", 0700u}, std::pair{fs::path(copy).parent_path().string(), 0700u},
        std::pair{copy, 0600u}}) {
    struct stat st = {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_uid, 0u) << path;
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
  }
  EXPECT_NE(testkit::sh("setpriv --reuid=4102 --regid=4102 --clear-groups cat " + copy + " >/dev/null", 10s)
                .exit_code(),
            0);
  ::close(holder->take_stdin());
  auto status = waiting->wait_until(std::chrono::steady_clock::now() + 60s);
  ASSERT_TRUE(status);
  EXPECT_EQ(exit_code_of(*status), 0) << testkit::read_file(run_dir + "/out");
  EXPECT_EQ(installed(), "installed 99.0.0");
  expect_cache_clean();
  holder->wait();

  // Held throughout, by whichever tool and lock: the step gives up after its
  // bound with its own answer.
  struct Case {
    const char* what;
    std::string lock, apt_says;
  } held[] = {
      {"front-end lock", "var/lib/dpkg/lock-frontend", ""},
      {"dpkg's own lock", "var/lib/dpkg/lock", ""},
      {"apt's download lock", "var/cache/apt/archives/lock", ""},
      {"a lock apt could not get", "",
       "E: Could not get lock /var/lib/dpkg/lock. It is held by process 1 (dpkg)\n"},
  };
  for (const auto& c : held) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    deb = put("new", updates("alice"), kAlice);
    fs::copy_file(root + "/var/lib/dpkg/status", run_dir + "/status-before");
    std::unique_ptr<Child> holding;
    if (!c.lock.empty()) {
      lock = root + "/" + c.lock;
      fs::create_directories(fs::path(lock).parent_path());
      holding = hold_lock();
    }
    std::ofstream(dir + "/apt-says") << c.apt_says;
    auto r = step(deb, sha256_of(deb), "VX_UPDATE_LOCK_WAIT=1");
    fs::remove(dir + "/apt-says");
    EXPECT_EQ(r.exit_code(), update::kStepBusy) << r.out;
    EXPECT_EQ(r.out, "another package manager kept the package database locked for 1 s\n");
    EXPECT_EQ(testkit::read_file(root + "/var/lib/dpkg/status"),
              testkit::read_file(run_dir + "/status-before"));
    expect_cache_clean();
    if (holding) {
      ::close(holding->take_stdin());
      holding->wait();
    }
  }
}
