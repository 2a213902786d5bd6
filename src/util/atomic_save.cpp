#include "util/atomic_save.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "util/io.hpp"
#include "util/os_error.hpp"

namespace vx {

namespace {

// A temporary is ".<target>.<pid>.<16 hex digits>.tmp"; the target part is
// cut so that long names still fit the 255-byte limit.
constexpr std::size_t kNameRoom = 100;
constexpr const char* kSuffix = ".tmp";
// A temporary nobody holds locked is stale once its writer is gone, or
// after this long (the writer's pid may have been reused since).
constexpr std::time_t kStaleAfter = 3600;

std::string temp_prefix(const std::string& name) {
  std::string p = ".";
  p.append(name, 0, kNameRoom);
  p.push_back('.');
  return p;
}

std::string random_hex() {
  unsigned char b[8] = {};
  if (::getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
    // Never fails for 8 bytes once the pool is ready; fall back to a clock.
    auto t = static_cast<unsigned long long>(::clock());
    for (auto& c : b) c = static_cast<unsigned char>(t >>= 1);
  }
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) {
    s.push_back(hex[c >> 4]);
    s.push_back(hex[c & 15]);
  }
  return s;
}

// The writer's pid when `entry` is a temporary of the target with `prefix`.
bool temp_owner(std::string_view entry, const std::string& prefix, pid_t& pid) {
  std::string_view suffix = kSuffix;
  if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.substr(entry.size() - suffix.size()) != suffix)
    return false;
  std::string_view mid = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
  auto dot = mid.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 10 || mid.size() - dot - 1 != 16) return false;
  long long p = 0;
  for (char c : mid.substr(0, dot)) {
    if (c < '0' || c > '9') return false;
    p = p * 10 + (c - '0');
  }
  for (char c : mid.substr(dot + 1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  pid = static_cast<pid_t>(p);
  return p > 0;
}

// The same for a temporary of any target.
bool any_temp_owner(std::string_view entry, pid_t& pid) {
  std::string_view suffix = kSuffix;
  // "." name "." pid "." 16 hex ".tmp": at least 1 + 1 + 1 + 1 + 1 + 16 + 4.
  if (entry.size() < 25 || entry[0] != '.' || entry.substr(entry.size() - suffix.size()) != suffix)
    return false;
  std::string_view rest = entry.substr(0, entry.size() - suffix.size() - 16 - 1);  // up to the pid
  auto dot = rest.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return temp_owner(entry, std::string(entry.substr(0, dot + 1)), pid);
}

bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

int open_dir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory we may enter and write but not list still takes the file.
  if (fd < 0 && errno == EACCES) fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

// Earlier builds wrote "<target>.tmp-XXXXXX" (mkstemp) or "<target>.tmp"
// without a lock; nothing writes those names any more.
bool legacy_temp(std::string_view entry, const std::string& name) {
  if (entry.size() < name.size() + 4 || entry.compare(0, name.size(), name) != 0) return false;
  std::string_view rest = entry.substr(name.size());
  if (rest == ".tmp") return true;
  if (rest.size() != 11 || rest.substr(0, 5) != ".tmp-") return false;
  for (char c : rest.substr(5))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

}  // namespace

std::string save_error_text(int err) {
  return err == kNotRegularFile ? "not a regular file" : os_error_text(err);
}

void remove_stale_temporaries(int dir, const std::vector<std::string>& names) {
  int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* d = ::fdopendir(listing);
  if (!d) {
    ::close(listing);
    return;
  }
  std::vector<std::string> prefixes;
  for (const auto& n : names) prefixes.push_back(temp_prefix(n));
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    pid_t pid = 0;
    bool ours = false;
    for (const auto& p : prefixes) ours = ours || temp_owner(entry, p, pid);
    if (names.empty()) ours = any_temp_owner(entry, pid);
    bool legacy = false;
    for (const auto& n : names) legacy = legacy || legacy_temp(entry, n);
    if (!ours && !legacy) continue;
    int fd = ::openat(dir, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A live writer holds its temporary locked.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        (legacy || process_gone(pid) || std::time(nullptr) - st.st_mtime > kStaleAfter))
      stale.emplace_back(entry);
    ::close(fd);
  }
  ::closedir(d);
  for (const auto& s : stale) ::unlinkat(dir, s.c_str(), 0);
}

void remove_stale_temporaries(const std::string& dir, const std::vector<std::string>& names) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  remove_stale_temporaries(fd, names);
  ::close(fd);
}

int AtomicFile::open(int dir, const std::string& name, const SaveOptions& opts,
                     std::unique_ptr<AtomicFile>& out, bool adopt_dir) {
  struct Adopted {
    int fd;
    ~Adopted() {
      if (fd >= 0) ::close(fd);
    }
  } adopted{adopt_dir ? dir : -1};
  remove_stale_temporaries(dir, {name});
  mode_t mode = opts.mode;
  bool set_mode = opts.exact_mode;
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (opts.regular_only && !S_ISREG(st.st_mode)) return kNotRegularFile;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISREG(st.st_mode) && opts.keep_mode && !opts.exact_mode) {
      mode = st.st_mode & 07777;
      set_mode = true;
    }
  } else if (errno != ENOENT) {
    return errno;
  }
  std::unique_ptr<AtomicFile> f(new AtomicFile());
  f->dir_ = dir;
  f->name_ = name;
  f->opts_ = opts;
  for (int attempt = 0; attempt < 8 && f->fd_ < 0; ++attempt) {
    f->temp_ = temp_prefix(name) + std::to_string(::getpid()) + "." + random_hex() + kSuffix;
    // Created with its final mode (less the umask), so it is never wider.
    f->fd_ = ::openat(dir, f->temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (f->fd_ < 0 && errno != EEXIST) return errno;
  }
  if (f->fd_ < 0) return EEXIST;
  ::flock(f->fd_, LOCK_EX | LOCK_NB);
  if (set_mode && ::fchmod(f->fd_, mode) != 0) return errno;  // the destructor removes the temporary
  f->own_dir_ = adopt_dir;
  adopted.fd = -1;
  out = std::move(f);
  return 0;
}

int AtomicFile::open(const std::string& chosen, const SaveOptions& opts, std::unique_ptr<AtomicFile>& out) {
  std::string path = chosen;
  if (opts.follow_link) {
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
      auto target = std::filesystem::weakly_canonical(path, ec);
      if (!ec) path = target.string();
    }
  }
  auto slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return EISDIR;
  int fd = open_dir(dir);
  if (fd < 0) return errno;
  return open(fd, name, opts, out, true);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty() && dir_ >= 0) ::unlinkat(dir_, temp_.c_str(), 0);
  if (own_dir_) ::close(dir_);
}

int AtomicFile::write(std::string_view bytes) {
  int err = write_all(fd_, bytes);
  if (!err) written_ += static_cast<off_t>(bytes.size());
  return err;
}

void AtomicFile::start_writeback() {
  if (written_ > flushed_) ::sync_file_range(fd_, flushed_, written_ - flushed_, SYNC_FILE_RANGE_WRITE);
  flushed_ = written_;
}

int AtomicFile::commit() {
  if (::fsync(fd_) != 0) return errno;
  if (opts_.regular_only) {
    struct stat st {};
    if (::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
      return kNotRegularFile;
  }
  if (::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) return errno;
  committed_ = true;
  // The rename itself reaches the disk only with its directory; there is
  // nothing left to undo if this fails.
  ::fsync(dir_);
  int fd = fd_;
  fd_ = -1;
  ::close(fd);
  return 0;
}

int save_file_atomically(const std::string& path, std::string_view bytes, const SaveOptions& opts) {
  std::unique_ptr<AtomicFile> f;
  if (int err = AtomicFile::open(path, opts, f)) return err;
  if (int err = f->write(bytes)) return err;
  return f->commit();
}

}  // namespace vx
