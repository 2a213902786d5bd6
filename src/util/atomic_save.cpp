#include "util/atomic_save.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

std::string temp_name(const std::string& name) {
  return temp_prefix(name) + std::to_string(::getpid()) + "." + random_hex() + kSuffix;
}

// Whether `entry` is a temporary of the target with `prefix`: the prefix,
// decimal digits, a dot, 16 hex digits and the suffix.
bool is_temp_of(std::string_view entry, const std::string& prefix) {
  std::string_view suffix = kSuffix;
  if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.substr(entry.size() - suffix.size()) != suffix)
    return false;
  std::string_view mid = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
  auto dot = mid.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 10 || mid.size() - dot - 1 != 16) return false;
  for (char c : mid.substr(0, dot))
    if (c < '0' || c > '9') return false;
  for (char c : mid.substr(dot + 1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

int open_dir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory we may enter and write but not list still takes the file.
  if (fd < 0 && errno == EACCES) fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

// Unnamed files can be given a name later through /proc.
bool can_link_unnamed() {
  static const bool ok = ::access("/proc/self/fd", X_OK) == 0;
  return ok;
}

// `name` in `dir` still is the file open as `fd`.
bool same_file(int dir, const char* name, dev_t dev, ino_t ino) {
  struct stat st = {};
  return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev && st.st_ino == ino;
}

}  // namespace

std::string save_error_text(int err) {
  if (err == kNotRegularFile) return "not a regular file";
  return os_error_words(err);
}

Error save_failure(const std::string& shown, int err) {
  return Error{"Could not save " + shown + ": " + save_error_text(err), err};
}

void remove_stale_temporaries(int dir, const std::vector<std::string>& names) {
  if (names.empty()) return;
  int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* d = ::fdopendir(listing);
  if (!d) {
    ::close(listing);
    return;
  }
  std::vector<std::string> prefixes;
  for (const auto& n : names) prefixes.push_back(temp_prefix(n));
  std::vector<std::string> candidates;
  while (dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    for (const auto& p : prefixes)
      if (is_temp_of(entry, p)) {
        candidates.emplace_back(entry);
        break;
      }
  }
  ::closedir(d);
  for (const auto& c : candidates) {
    int fd = ::openat(dir, c.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st = {};
    // A writer holds its temporary locked from before it has a name until it
    // is renamed or removed; a lock we can take proves the writer is gone.
    // Held while removing, so the name removed is the file checked.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        same_file(dir, c.c_str(), st.st_dev, st.st_ino))
      ::unlinkat(dir, c.c_str(), 0);
    ::close(fd);
  }
}

void remove_stale_temporaries(const std::string& dir, const std::vector<std::string>& names) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  remove_stale_temporaries(fd, names);
  ::close(fd);
}

Result<std::unique_ptr<AtomicFile>> AtomicFile::open(int dir, const std::string& name,
                                                     const SaveOptions& opts, bool adopt_dir) {
  return open_in(dir, name, name, opts, adopt_dir);
}

Result<std::unique_ptr<AtomicFile>> AtomicFile::open_in(int dir, const std::string& name,
                                                        const std::string& shown, const SaveOptions& opts,
                                                        bool adopt_dir) {
  struct Adopted {
    int fd;
    ~Adopted() {
      if (fd >= 0) ::close(fd);
    }
  } adopted{adopt_dir ? dir : -1};
  mode_t mode = opts.mode;
  bool set_mode = opts.exact_mode;
  struct stat st = {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) return save_failure(shown, EISDIR);
    if (!S_ISREG(st.st_mode)) return save_failure(shown, kNotRegularFile);
    if (opts.keep_mode && !opts.exact_mode) {
      mode = st.st_mode & 07777;
      set_mode = true;
    }
  } else if (errno != ENOENT) {
    return save_failure(shown, errno);
  }
  std::unique_ptr<AtomicFile> f(new AtomicFile());
  f->dir_ = dir;
  f->name_ = name;
  f->shown_ = shown;
  f->opts_ = opts;
  // Created with its final mode (less the umask), so it is never wider.
  if (can_link_unnamed()) f->fd_ = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (f->fd_ >= 0) {
    ::flock(f->fd_, LOCK_EX | LOCK_NB);
  } else {
    // This file system has no unnamed files: a named one, locked at once.
    for (int attempt = 0; attempt < 8 && f->fd_ < 0; ++attempt) {
      f->temp_ = temp_name(name);
      f->fd_ = ::openat(dir, f->temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (f->fd_ < 0 && errno != EEXIST) {
        f->temp_.clear();
        return f->fail(errno);
      }
    }
    if (f->fd_ < 0) {
      f->temp_.clear();
      return f->fail(EEXIST);
    }
    ::flock(f->fd_, LOCK_EX | LOCK_NB);
  }
  if (::fstat(f->fd_, &st) != 0) return f->fail(errno);  // the destructor removes the temporary
  f->dev_ = st.st_dev;
  f->ino_ = st.st_ino;
  if (set_mode && ::fchmod(f->fd_, mode) != 0) return f->fail(errno);
  f->own_dir_ = adopt_dir;
  adopted.fd = -1;
  return f;
}

Result<std::unique_ptr<AtomicFile>> AtomicFile::open(const std::string& chosen, const SaveOptions& opts) {
  std::string path = chosen;
  struct stat st = {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (!opts.follow_link) return save_failure(chosen, kNotRegularFile);
    // Saved beside the file the link leads to, so the link stays a link;
    // what that is gets checked below like any target.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return save_failure(chosen, errno == ENOENT ? kNotRegularFile : errno);
    path = real;
    ::free(real);
  }
  auto slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return save_failure(chosen, EISDIR);
  int fd = open_dir(dir);
  if (fd < 0) return save_failure(chosen, errno);
  return open_in(fd, name, chosen, opts, true);
}

AtomicFile::~AtomicFile() {
  // Only our own temporary goes: the name is removed while it still is it.
  if (!committed_ && !temp_.empty() && dir_ >= 0 && same_file(dir_, temp_.c_str(), dev_, ino_))
    ::unlinkat(dir_, temp_.c_str(), 0);
  if (fd_ >= 0) ::close(fd_);
  if (own_dir_) ::close(dir_);
}

Result<void> AtomicFile::write(std::string_view bytes) {
  auto r = write_all(fd_, bytes);
  if (!r) return fail(r.error().code);
  written_ += static_cast<off_t>(bytes.size());
  return {};
}

void AtomicFile::start_writeback() {
  if (written_ > flushed_) ::sync_file_range(fd_, flushed_, written_ - flushed_, SYNC_FILE_RANGE_WRITE);
  flushed_ = written_;
}

Result<void> AtomicFile::commit() {
  if (::fsync(fd_) != 0) return fail(errno);
  struct stat st = {};
  if (::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
    return fail(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
  if (temp_.empty())
    if (auto linked = link_temp(); !linked) return linked;
  if (::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) return fail(errno);
  committed_ = true;
  // The rename itself reaches the disk only with its directory; there is
  // nothing left to undo if this fails.
  ::fsync(dir_);
  int fd = fd_;
  fd_ = -1;
  ::close(fd);
  return {};
}

// Gives the unnamed temporary a fresh name beside the target, still locked.
Result<void> AtomicFile::link_temp() {
  std::string proc = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string temp = temp_name(name_);
    if (::linkat(AT_FDCWD, proc.c_str(), dir_, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_ = std::move(temp);
      return {};
    }
    if (errno != EEXIST) return fail(errno);
  }
  return fail(EEXIST);
}

Result<void> save_file_atomically(const std::string& path, std::string_view bytes, const SaveOptions& opts) {
  auto f = AtomicFile::open(path, opts);
  if (!f) return f.error();
  if (auto r = (*f)->write(bytes); !r) return r;
  return (*f)->commit();
}

}  // namespace vx
