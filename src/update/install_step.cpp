// vextorin-install-update <package> <sha256>: the root step of a package
// update (install_step.hpp says what it takes and checks). It runs with the
// rights of root on a request from a user's process, so it believes only the
// user id pkexec names and what it checks on its own copy.
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "update/install_step.hpp"
#include "update/minisign.hpp"
#include "update/release_key.hpp"
#include "update/updater.hpp"
#include "util/elevate.hpp"
#include "util/fd.hpp"
#include "util/io.hpp"
#include "util/os_error.hpp"
#include "util/result.hpp"
#include "util/test_settings.hpp"

using namespace vx;
using namespace vx::update;

namespace {

constexpr std::size_t kMaxSignatureBytes = 4096;
constexpr std::size_t kMaxFieldsBytes = 1 << 16;
constexpr const char* kPackageName = "vextorin";

struct Config {
  std::string pubkey = kReleasePubkey;
  std::string dpkg_root;  // empty: the system's own
  std::string apt_get = "/usr/bin/apt-get";
  int lock_wait = kPackageLockWaitSeconds;
};

// Only a test build takes another key, root or wait; a shipped one the
// built-in values alone.
Config read_config() {
  Config c;
  take_test_setting(TestSetting::UpdatePubkey, c.pubkey);
  take_test_setting(TestSetting::UpdateDpkgRoot, c.dpkg_root);
  take_test_setting(TestSetting::UpdateAptGet, c.apt_get);
  if (auto wait = test_setting(TestSetting::UpdateLockWait);
      wait && !wait->empty() && wait->size() < 6 &&
      wait->find_first_not_of("0123456789") == std::string::npos)
    c.lock_wait = std::atoi(wait->c_str());
  return c;
}

Error refused(std::string text) { return Error{std::move(text), 0, kStepRefused}; }
Error copy_failed(const std::string& what, int err) {
  return Error{what + ": " + os_error_text(err), err, kStepCopyFailed};
}

bool is_sha256_hex(const std::string& s) {
  return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

struct User {
  uid_t uid = 0;
  std::string home;
};

// The user pkexec acted for, and their home as the password database says.
Result<User> calling_user() {
  const char* given = std::getenv("PKEXEC_UID");
  std::string text = given ? given : "";
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return Error{"this step runs only through pkexec, which names the calling user (PKEXEC_UID)", 0,
                 kStepUsage};
  User u;
  u.uid = static_cast<uid_t>(std::strtoul(text.c_str(), nullptr, 10));
  passwd pw{};
  passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (::getpwuid_r(u.uid, &pw, buf.data(), buf.size(), &found) != 0 || !found || !pw.pw_dir ||
      pw.pw_dir[0] != '/')
    return refused("user " + text + " has no home folder in the password database");
  u.home = pw.pw_dir;
  return u;
}

// The user's updates folder, reached from the home the password database
// names without following any link below it; the user's own.
Result<UniqueFd> open_updates_folder(const User& u, const std::string& folder) {
  UniqueFd dir(::open(u.home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return refused("the home folder " + u.home + " cannot be opened: " + os_error_text(errno));
  for (const char* part : {".local", "share", kBundleIdentifier, "updates"}) {
    UniqueFd next(::openat(dir.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next)
      return refused("the updates folder " + folder +
                     " cannot be opened without following a link: " + os_error_text(errno));
    dir = std::move(next);
  }
  struct stat st = {};
  if (::fstat(dir.get(), &st) != 0)
    return refused("the updates folder " + folder + ": " + os_error_text(errno));
  if (st.st_uid != u.uid)
    return refused("the updates folder " + folder + " does not belong to the calling user");
  return dir;
}

// A regular file of the user in `dir`, opened without following a link.
Result<UniqueFd> open_users_file(int dir, const std::string& name, const std::string& shown, const User& u) {
  UniqueFd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd && errno == ELOOP) return refused(shown + " is a link, not a file");
  if (!fd) return refused(shown + " cannot be opened: " + os_error_text(errno));
  struct stat st = {};
  if (::fstat(fd.get(), &st) != 0) return refused(shown + ": " + os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return refused(shown + " is not a regular file");
  if (st.st_uid != u.uid) return refused(shown + " does not belong to the calling user");
  return fd;
}

// A fresh folder for the copy below the cache folder, both root's alone;
// removed with what it holds when dropped.
class Workspace {
 public:
  static Result<Workspace> make() {
    if (::mkdir(kInstallStepCache, 0700) != 0 && errno != EEXIST)
      return copy_failed(kInstallStepCache, errno);
    UniqueFd cache(::open(kInstallStepCache, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st = {};
    if (!cache || ::fstat(cache.get(), &st) != 0) return copy_failed(kInstallStepCache, errno);
    if (st.st_uid != 0)
      return Error{std::string(kInstallStepCache) + " does not belong to root", 0, kStepCopyFailed};
    // An older release left it readable by all.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(cache.get(), 0700) != 0)
      return copy_failed(kInstallStepCache, errno);
    Workspace w;
    w.path_ = std::string(kInstallStepCache) + "/install.XXXXXX";
    if (!::mkdtemp(w.path_.data())) {
      int e = errno;
      w.path_.clear();
      return copy_failed("creating a folder for the copy", e);
    }
    return w;
  }
  Workspace(Workspace&& o) noexcept : path_(std::move(o.path_)), files_(std::move(o.files_)) {
    o.path_.clear();
  }
  Workspace(const Workspace&) = delete;
  ~Workspace() {
    if (path_.empty()) return;
    for (const auto& f : files_) ::unlink((path_ + "/" + f).c_str());
    ::rmdir(path_.c_str());
  }
  std::string file(const std::string& name) {
    files_.push_back(name);
    return path_ + "/" + name;
  }

 private:
  Workspace() = default;
  std::string path_;
  std::vector<std::string> files_;
};

// Copies `in` to the new file `path` (0600), at most kMaxReleaseBytes.
Result<void> copy_to(int in, const std::string& path) {
  UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out) return copy_failed("creating the copy", errno);
  std::uint64_t total = 0;
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return copy_failed("reading the package", errno);
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > kMaxReleaseBytes) return refused("the package is larger than a release may be");
    if (auto w = write_all(out.get(), std::string_view(buf.data(), static_cast<std::size_t>(n))); !w)
      return copy_failed("writing the copy", w.error().code);
  }
  if (::fsync(out.get()) != 0) return copy_failed("writing the copy", errno);
  return {};
}

struct Ran {
  int status = -1;
  std::string out;  // standard output, or standard error with `capture_err`
  bool exited_with(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs a program by its absolute path with an environment of our own; its
// standard output is collected when `capture`, else it goes where ours goes.
Result<Ran> run(const std::vector<std::string>& argv, bool capture,
                const std::vector<std::string>& env_extra = {}, bool capture_err = false) {
  std::vector<std::string> env{std::string("PATH=") + kRootPath, "LC_ALL=C",
                               "DEBIAN_FRONTEND=noninteractive"};
  env.insert(env.end(), env_extra.begin(), env_extra.end());
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);
  int pipefd[2] = {-1, -1};
  if (capture && ::pipe2(pipefd, O_CLOEXEC) != 0)
    return Error{"starting " + argv[0] + ": " + os_error_text(errno), errno, kStepInstallFailed};
  pid_t pid = ::fork();
  if (pid < 0) return Error{"starting " + argv[0] + ": " + os_error_text(errno), errno, kStepInstallFailed};
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    if (capture && ::dup2(pipefd[1], capture_err ? 2 : 1) < 0) ::_exit(127);
    ::execve(cargv[0], cargv.data(), cenv.data());
    std::fprintf(stderr, "%s: %s\n", cargv[0], std::strerror(errno));
    ::_exit(127);
  }
  Ran r;
  if (capture) {
    ::close(pipefd[1]);
    (void)read_all(pipefd[0], r.out, kMaxFieldsBytes);
    // The rest is read and dropped, so that a talkative program never
    // blocks on a full pipe or dies writing to a closed one.
    char drop[4096];
    for (;;) {
      ssize_t n = ::read(pipefd[0], drop, sizeof drop);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
    }
    ::close(pipefd[0]);
  }
  while (::waitpid(pid, &r.status, 0) < 0 && errno == EINTR) {
  }
  return r;
}

std::vector<std::string> with_root(std::vector<std::string> argv, const Config& cfg) {
  if (!cfg.dpkg_root.empty()) argv.insert(argv.begin() + 1, "--root=" + cfg.dpkg_root);
  return argv;
}

// "Package" and "Version" of the package's control file.
Result<std::pair<std::string, std::string>> control_fields(const std::string& deb) {
  auto r = run({"/usr/bin/dpkg-deb", "-f", deb, "Package", "Version"}, true);
  if (!r) return r.error();
  if (!r->exited_with(0)) return refused("the package's control file cannot be read");
  std::string package, version;
  std::size_t start = 0;
  while (start < r->out.size()) {
    std::size_t end = r->out.find('\n', start);
    if (end == std::string::npos) end = r->out.size();
    std::string line = r->out.substr(start, end - start);
    if (line.starts_with("Package: ")) package = line.substr(9);
    if (line.starts_with("Version: ")) version = line.substr(9);
    start = end + 1;
  }
  return std::pair{package, version};
}

// The installed version of the package, or a refusal when it is not installed.
Result<std::string> installed_version(const Config& cfg) {
  auto r = run(
      with_root({"/usr/bin/dpkg-query", "-W", "-f=${db:Status-Status} ${Version}", kPackageName}, cfg), true);
  if (!r) return r.error();
  const std::string installed = "installed ";
  if (!r->exited_with(0) || !r->out.starts_with(installed) || r->out.size() == installed.size())
    return refused("Vextorin is not installed as a package here, so there is nothing to update");
  return r->out.substr(installed.size());
}

void on_alarm(int) {}

Error busy(int seconds) {
  return Error{
      "another package manager kept the package database locked for " + std::to_string(seconds) + " s", 0,
      kStepBusy};
}

// The package managers' locks, where apt's configuration puts them: the
// front-end lock and dpkg's own beside the status file, and apt's download
// folder lock.
struct LockFiles {
  std::string frontend, database, archives;
};

Result<LockFiles> lock_files(const Config& cfg) {
  std::vector<std::string> argv{"/usr/bin/apt-config"};
  if (!cfg.dpkg_root.empty()) argv.insert(argv.end(), {"-o", "Dir=" + cfg.dpkg_root});
  argv.insert(argv.end(), {"shell", "S", "Dir::State::status/f", "A", "Dir::Cache::Archives/d"});
  auto r = run(argv, true);
  if (!r) return r.error();
  // S='/var/lib/dpkg/status'
  // A='/var/cache/apt/archives/'
  std::string status, archives;
  std::size_t start = 0;
  while (start < r->out.size()) {
    std::size_t end = r->out.find('\n', start);
    if (end == std::string::npos) end = r->out.size();
    std::string line = r->out.substr(start, end - start);
    if (line.size() > 4 && line[1] == '=' && line[2] == '\'' && line.back() == '\'' &&
        line.find('\'', 3) == line.size() - 1)
      (line[0] == 'S' ? status : archives) = line.substr(3, line.size() - 4);
    start = end + 1;
  }
  if (!r->exited_with(0) || !status.starts_with('/') || !archives.starts_with('/'))
    return Error{"apt's configuration names no package database", 0, kStepInstallFailed};
  std::string admin = status.substr(0, status.find_last_of('/') + 1);
  if (!archives.ends_with('/')) archives += '/';
  return LockFiles{admin + "lock-frontend", admin + "lock", archives + "lock"};
}

// Takes the front-end lock (the one every package manager takes first, with
// fcntl), waiting until `deadline`; held until the descriptor is closed.
Result<UniqueFd> take_frontend_lock(const std::string& path, std::chrono::steady_clock::time_point deadline,
                                    int seconds) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0640));
  if (!fd) return Error{path + ": " + os_error_text(errno), errno, kStepInstallFailed};
  struct sigaction sa = {};
  struct sigaction old_sa = {};
  sa.sa_handler = on_alarm;  // no SA_RESTART: the wait returns EINTR on each tick
  ::sigaction(SIGALRM, &sa, &old_sa);
  // A ticking timer, so that a tick that comes before the wait begins is
  // followed by another.
  itimerval tick{{0, 200000}, {0, 200000}}, off{};
  ::setitimer(ITIMER_REAL, &tick, nullptr);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int err = 0;
  while (::fcntl(fd.get(), F_SETLKW, &lock) != 0) {
    err = errno;
    if (err != EINTR || std::chrono::steady_clock::now() >= deadline) break;
    err = 0;
  }
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &old_sa, nullptr);
  if (err == EINTR) return busy(seconds);
  if (err) return Error{path + ": " + os_error_text(err), err, kStepInstallFailed};
  return fd;
}

// Waits until no other process holds the lock `path` (a tool that takes
// only dpkg's own lock or apt's download lock), at most until `deadline`.
Result<void> wait_lock_free(const std::string& path, std::chrono::steady_clock::time_point deadline,
                            int seconds) {
  for (;;) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return {};  // never made: nobody holds it
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd.get(), F_GETLK, &lock) != 0)
      return Error{path + ": " + os_error_text(errno), errno, kStepInstallFailed};
    if (lock.l_type == F_UNLCK) return {};
    if (std::chrono::steady_clock::now() >= deadline) return busy(seconds);
    ::usleep(200000);
  }
}

// What apt says when it cannot take one of its locks (LC_ALL=C).
bool is_lock_failure(const std::string& apt_err) {
  for (const char* says :
       {"Could not get lock", "Unable to acquire the dpkg frontend lock", "Unable to lock"})
    if (apt_err.find(says) != std::string::npos) return true;
  return false;
}

// apt installs the package and brings what it depends on. The step waits for
// the package managers' locks itself and holds the front-end lock for apt
// (DPKG_FRONTEND_LOCKED), so that a lock held by any tool past the wait ends
// with the step's own busy answer.
Result<void> install(const std::string& deb, const Config& cfg) {
  auto locks = lock_files(cfg);
  if (!locks) return locks.error();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(cfg.lock_wait);
  auto frontend = take_frontend_lock(locks->frontend, deadline, cfg.lock_wait);
  if (!frontend) return frontend.error();
  for (const auto& path : {locks->database, locks->archives})
    if (auto free = wait_lock_free(path, deadline, cfg.lock_wait); !free) return free.error();
  // What is left of the wait, in whole seconds rounded up.
  auto left = std::chrono::ceil<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
  auto r = run({cfg.apt_get, "install", "-y", "-q", "-o",
                "DPkg::Lock::Timeout=" + std::to_string(std::max<long long>(1, left.count())), deb},
               true, {"DPKG_FRONTEND_LOCKED=1"}, true);
  if (!r) return r.error();
  if (r->exited_with(0)) return {};
  if (is_lock_failure(r->out)) return busy(cfg.lock_wait);
  std::fputs(r->out.c_str(), stderr);
  return Error{"the package manager did not install the package", 0, kStepInstallFailed};
}

Result<void> install_update(const std::string& package, const std::string& sha256, const Config& cfg) {
  auto user = calling_user();
  if (!user) return user.error();
  std::string folder = package_updates_folder(user->home);
  std::string name = package.substr(package.find_last_of('/') + 1);
  if (package.size() <= folder.size() + 1 || package.compare(0, folder.size() + 1, folder + "/") != 0 ||
      name.size() != package.size() - folder.size() - 1 || name.front() == '.' || !name.ends_with(".deb"))
    return refused(package + " is not a package in the calling user's updates folder " + folder);
  auto dir = open_updates_folder(*user, folder);
  if (!dir) return dir.error();
  auto in = open_users_file(dir->get(), name, package, *user);
  if (!in) return in.error();
  std::string sig_name = name + kSignatureSuffix;
  auto sig_in = open_users_file(dir->get(), sig_name, folder + "/" + sig_name, *user);
  if (!sig_in)
    return refused("the package comes without its release signature (" + sig_in.error().text + ")");
  std::string sig_text;
  if (auto read = read_all(sig_in->get(), sig_text, kMaxSignatureBytes);
      !read || sig_text.size() > kMaxSignatureBytes)
    return refused("the package's signature cannot be read");

  auto work = Workspace::make();
  if (!work) return work.error();
  std::string copy = work->file("vextorin.deb");
  if (auto copied = copy_to(in->get(), copy); !copied) return copied.error();

  auto key = parse_embedded_public_key(cfg.pubkey);
  if (!key) return refused("the built-in release key is not usable: " + key.error().text);
  auto sig = parse_signature(sig_text);
  if (!sig) return refused("the package's signature is not valid: " + sig.error().text);
  auto verified = verify_file(*key, *sig, copy);
  if (!verified)
    return refused("the package is not signed with the release key (" + verified.error().text + ")");
  if (*verified != sha256)
    return Error{"the package is not the one whose signature the program verified", 0, kStepNotVerified};

  auto fields = control_fields(copy);
  if (!fields) return fields.error();
  const auto& [package_name, version] = *fields;
  if (package_name != kPackageName) return refused("the package is \"" + package_name + "\", not vextorin");
  auto installed = installed_version(cfg);
  if (!installed) return installed.error();
  auto newer = run({"/usr/bin/dpkg", "--compare-versions", version, "gt", *installed}, true);
  if (!newer) return newer.error();
  if (!newer->exited_with(0))
    return refused("version " + version + " is not newer than the installed " + *installed);
  return install(copy, cfg);
}

}  // namespace

int main(int argc, char** argv) {
  ::umask(077);
  if (argc != 3 || argv[1][0] != '/' || !is_sha256_hex(argv[2])) {
    std::fprintf(stderr, "usage: vextorin-install-update <package path> <sha256>\n");
    return kStepUsage;
  }
  auto done = install_update(argv[1], argv[2], read_config());
  if (done) return 0;
  std::fprintf(stderr, "%s\n", done.error().text.c_str());
  return done.error().kind ? done.error().kind : kStepInstallFailed;
}
