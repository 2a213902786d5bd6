/*
 * Turns a client's requested name into a relative path and does the file work behind it.
 * check_tftp_filename only edits text; the later calls start from open_beneath, where the kernel
 * resolves the path against one directory descriptor held for the object's lifetime. Reads are
 * tied together by stamps: first_block returns bytes with the stamp they belong to and closes the
 * file, and reopen or check_unchanged compares that stamp later, reporting a difference as ESTALE.
 * Uploads go through begin_save, whose AtomicFile takes effect at its commit.
 */
#include "tftp/files.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "util/fd.hpp"
#include "util/io.hpp"
#include "util/text.hpp"

namespace vx {

Result<TftpName> check_tftp_filename(std::string_view requested) {
  std::string name = trim(requested);
  std::size_t start = 0;
  while (start < name.size() && (name[start] == '/' || name[start] == '\\')) ++start;
  // These views point into `name`, which must stay unmodified until the join below has copied
  // them.
  std::vector<std::string_view> parts;
  std::string_view rest = std::string_view(name).substr(start);
  bool first = true;
  while (true) {
    auto cut = rest.find('/');
    std::string_view part = rest.substr(0, cut);
    if (!part.empty()) {
      // A "." is refused only as the first component and dropped later, while ".." is refused
      // anywhere. So "//a//./b" becomes "a/b", but "./a" and "a/../b" are rejected.
      if (part == ".." || (part == "." && first)) return Error{kTraversalRejected};
      if (part != ".") parts.push_back(part);
      first = false;
    }
    if (cut == std::string_view::npos) break;
    rest = rest.substr(cut + 1);
  }
  if (parts.empty()) return Error{kEmptyFilename};
  std::string rel;
  for (auto p : parts) {
    if (!rel.empty()) rel.push_back('/');
    rel.append(p);
  }
  return TftpName{rel};
}

Result<std::shared_ptr<ServedDir>> ServedDir::open(const std::string& path) {
  // O_PATH needs no read permission on the directory itself; the descriptor serves only as the
  // starting point of lookups.
  int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return os_failure(errno);
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<ServedDir>(new ServedDir(fd));
}

ServedDir::~ServedDir() { ::close(fd_); }

int ServedDir::open_beneath(const std::string& relative, int flags, int mode) const {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  // openat2 fails with EINVAL on a nonzero mode unless the flags create a file, so callers that
  // open existing files rely on the default of 0.
  how.mode = static_cast<std::uint64_t>(mode);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd;
  // With RESOLVE_BENEATH the kernel answers EAGAIN when a rename or mount change during the lookup
  // keeps it from proving that ".." stayed inside; the lookup is simply repeated.
  do {
    fd = ::syscall(SYS_openat2, fd_, relative.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EAGAIN);
  return static_cast<int>(fd);
}

TftpStamp TftpStamp::of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_size), st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
}

bool TftpStamp::operator==(const TftpStamp& o) const {
  auto same = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  return size == o.size && dev == o.dev && ino == o.ino && same(mtime, o.mtime) && same(ctime, o.ctime);
}

Result<TftpFile> ServedDir::open_file(const std::string& relative) const {
  // Non-blocking open: a FIFO or device in the tree must not hang the transfer.
  UniqueFd f{open_beneath(relative, O_RDONLY | O_NONBLOCK)};
  if (f.get() < 0) return os_failure(errno);
  // The type is checked on the open descriptor, not on the name, so a swap of the name after the
  // open cannot change what was judged.
  struct stat st = {};
  if (::fstat(f.get(), &st) != 0) return os_failure(errno);
  if (S_ISDIR(st.st_mode)) return os_failure(EISDIR);
  if (!S_ISREG(st.st_mode)) return os_failure(EINVAL);
  return TftpFile{std::move(f), TftpStamp::of(st)};
}

Result<TftpFirstBlock> ServedDir::first_block(const std::string& relative, std::size_t block) const {
  auto file = open_file(relative);
  if (!file) return file.error();
  // Read again when it was written to meanwhile, so that the block and its
  // stamp belong to one version.
  for (int tries = 0;; ++tries) {
    // Each round pairs a fresh read from offset 0 with the stamp taken before it. A stamp that
    // differs afterwards becomes the "before" of the next round, and after four unequal rounds the
    // result is ESTALE.
    TftpFirstBlock first{std::string(block, '\0'), file->stamp};
    ssize_t got;
    do {
      got = ::pread(file->fd.get(), first.bytes.data(), block, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return os_failure(errno);
    // A file shorter than `block` leaves a shorter string, and an empty file an empty one.
    first.bytes.resize(static_cast<std::size_t>(got));
    struct stat st = {};
    if (::fstat(file->fd.get(), &st) != 0) return os_failure(errno);
    file->stamp = TftpStamp::of(st);
    if (file->stamp == first.stamp) return first;
    if (tries == 3) return os_failure(ESTALE);
  }
}

Result<TftpFile> ServedDir::reopen(const std::string& relative, const TftpFirstBlock& first) const {
  auto file = open_file(relative);
  if (!file) {
    // Removed, or something else than a file now stands in its place.
    int err = file.error().code;
    // Other failures, such as EACCES or EXDEV, keep their own code.
    if (err == ENOENT || err == EISDIR || err == EINVAL) return os_failure(ESTALE);
    return file;
  }
  if (!(file->stamp == first.stamp)) return os_failure(ESTALE);
  return file;
}

Result<TftpStamp> ServedDir::reopen_stamp(const std::string& relative) const {
  // The name as a transfer would open it, without opening its content.
  UniqueFd f{open_beneath(relative, O_PATH)};
  struct stat st = {};
  // Whichever of the two calls fails is the last one made, so errno below belongs to it.
  if (f.get() < 0 || ::fstat(f.get(), &st) != 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR) return os_failure(ESTALE);
    return os_failure(err);
  }
  if (!S_ISREG(st.st_mode)) return os_failure(ESTALE);
  return TftpStamp::of(st);
}

Result<void> ServedDir::check_unchanged(const std::string& relative, int fd, const TftpStamp& stamp) const {
  struct stat st = {};
  if (::fstat(fd, &st) != 0) return os_failure(errno);
  if (!(TftpStamp::of(st) == stamp)) return os_failure(ESTALE);
  // The descriptor can still match while the name already leads to another file, so the name is
  // looked up separately.
  auto named = reopen_stamp(relative);
  if (!named) return named.error();
  if (!(*named == stamp)) return os_failure(ESTALE);
  return {};
}

Result<std::string> ServedDir::read_file(const std::string& relative) const {
  auto file = open_file(relative);
  if (!file) return file.error();
  std::string data;
  data.reserve(static_cast<std::size_t>(file->stamp.size));
  if (auto r = read_all(file->fd.get(), data); !r) return r.error();
  return data;
}

namespace {
// "a/b/c" splits into "a/b" and "c"; a bare "c" gets "." as its parent, so the caller always has a
// directory to open.
std::pair<std::string, std::string> split_parent(const std::string& relative) {
  auto cut = relative.rfind('/');
  if (cut == std::string::npos) return {".", relative};
  return {relative.substr(0, cut), relative.substr(cut + 1)};
}
}  // namespace

Result<std::unique_ptr<AtomicFile>> ServedDir::begin_save(const std::string& relative) const {
  auto [parent, leaf] = split_parent(relative);
  int d = open_beneath(parent, O_RDONLY | O_DIRECTORY);
  // A directory with write and search but no read permission refuses O_RDONLY, yet can still be
  // the base for creating files through O_PATH.
  if (d < 0 && errno == EACCES) d = open_beneath(parent, O_PATH | O_DIRECTORY);
  if (d < 0) return save_failure(relative, errno);
  SaveOptions opts;
  opts.mode = 0644;
  return AtomicFile::open(d, leaf, opts, true);
}

Result<void> ServedDir::check_save(const std::string& relative) const {
  auto [parent, leaf] = split_parent(relative);
  UniqueFd d{open_beneath(parent, O_PATH | O_DIRECTORY)};
  if (d.get() < 0) return save_failure(relative, errno);
  struct stat st = {};
  if (::fstatat(d.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // A save replaces nothing but a regular file, and never follows a link here.
    if (S_ISDIR(st.st_mode)) return save_failure(relative, EISDIR);
    if (!S_ISREG(st.st_mode)) return save_failure(relative, kNotRegularFile);
  } else if (errno != ENOENT) {
    // ENOENT is the normal case of a new file and falls through to the permission check.
    return save_failure(relative, errno);
  }
  // A save makes its temporary in the parent, so the directory's write permission counts, tested
  // for the effective user.
  if (::faccessat(d.get(), ".", W_OK, AT_EACCESS) != 0) return save_failure(relative, errno);
  return {};
}

Result<void> ServedDir::save_file(const std::string& relative, std::string_view content) const {
  auto f = begin_save(relative);
  if (!f) return f.error();
  // Returning here destroys the AtomicFile uncommitted, which leaves an old file as it was.
  if (auto r = (*f)->write(content); !r) return r;
  return (*f)->commit();
}

}  // namespace vx
