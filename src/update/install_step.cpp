// vextorin-install-update <package> <sha256>: run as root through pkexec.
// The package named by the user's process is copied into a fresh root-owned
// folder and installed from there only when the copy's SHA-256 is the one
// given, so nothing the user's processes do to their file after the
// signature check reaches the package manager.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "update/install_step.hpp"
#include "update/updater.hpp"

using namespace vx::update;

namespace {

int fail(int code, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return code;
}

std::string sys(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool is_sha256_hex(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The cache folder must be root's alone before anything is written there.
bool cache_is_roots(std::string& error) {
  if (::mkdir(kInstallStepCache, 0755) != 0 && errno != EEXIST) return error = sys(kInstallStepCache), false;
  struct stat st {};
  if (::lstat(kInstallStepCache, &st) != 0) return error = sys(kInstallStepCache), false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & 022) != 0)
    return error = std::string(kInstallStepCache) + " is not a folder only root can change", false;
  return true;
}

// Copies `in` to a new file `path`, at most kMaxReleaseBytes, and answers
// the copy's SHA-256 in hex.
bool copy_hashing(int in, const std::string& path, std::string& sha, std::string& error) {
  int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) return error = sys("creating the copy"), false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  std::uint64_t total = 0;
  char buf[1 << 16];
  while (ok) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = sys("reading the package");
      ok = false;
      break;
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > kMaxReleaseBytes) {
      error = "the package is larger than a release may be";
      ok = false;
      break;
    }
    EVP_DigestUpdate(ctx.get(), buf, static_cast<std::size_t>(n));
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        error = sys("writing the copy");
        ok = false;
        break;
      }
      done += w;
    }
  }
  if (ok && ::fsync(out) != 0) {
    error = sys("writing the copy");
    ok = false;
  }
  ::close(out);
  unsigned char md[32];
  unsigned int len = 0;
  if (ok && (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1 || len != 32)) {
    error = "hashing the copy failed";
    ok = false;
  }
  if (!ok) return false;
  static const char* hex = "0123456789abcdef";
  sha.clear();
  for (unsigned char c : md) {
    sha.push_back(hex[c >> 4]);
    sha.push_back(hex[c & 15]);
  }
  return true;
}

// Runs the package manager on the copy, its output going where ours goes.
int install(const std::string& package) {
  bool apt = ::access("/usr/bin/apt-get", X_OK) == 0;
  const char* argv_apt[] = {"/usr/bin/apt-get", "install", "-y", "-q", package.c_str(), nullptr};
  const char* argv_dpkg[] = {"/usr/bin/dpkg", "-i", package.c_str(), nullptr};
  pid_t pid = ::fork();
  if (pid < 0) return fail(kStepInstallFailed, sys("starting the package manager"));
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    const char* const* argv = apt ? argv_apt : argv_dpkg;
    ::execv(argv[0], const_cast<char* const*>(argv));
    std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(errno));
    ::_exit(kStepInstallFailed);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : kStepInstallFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] != '/' || !is_sha256_hex(argv[2]))
    return fail(kStepUsage, "usage: vextorin-install-update <package path> <sha256>");
  ::umask(022);
  ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
  // Only a regular file is read: no link, device or pipe named by the caller.
  int in = ::open(argv[1], O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (in < 0 && errno == ELOOP) return fail(kStepNotVerified, "the package is a link, not the verified file");
  if (in < 0 || ::fstat(in, &st) != 0) return fail(kStepCopyFailed, sys("opening the package"));
  if (!S_ISREG(st.st_mode)) return fail(kStepNotVerified, "the package is not a regular file");
  std::string error;
  if (!cache_is_roots(error)) return fail(kStepCopyFailed, error);
  std::string dir = std::string(kInstallStepCache) + "/install.XXXXXX";
  if (!::mkdtemp(dir.data())) return fail(kStepCopyFailed, sys("creating a folder for the copy"));
  // The package manager's download user reads local packages too.
  ::chmod(dir.c_str(), 0755);
  std::string copy = dir + "/vextorin.deb";
  std::string sha;
  int code = 0;
  if (!copy_hashing(in, copy, sha, error))
    code = fail(kStepCopyFailed, error);
  else if (sha != argv[2])
    code = fail(kStepNotVerified, "the package is not the one whose signature was verified");
  else
    code = install(copy);
  ::close(in);
  ::unlink(copy.c_str());
  ::rmdir(dir.c_str());
  return code;
}
