#pragma once
// Names a client asks for, and file access that cannot leave the served
// directory: every lookup is resolved beneath it by the kernel, so symbolic
// links and ".." inside the tree cannot lead out.
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "util/atomic_save.hpp"
#include "util/fd.hpp"
#include "util/result.hpp"

namespace vx {

inline constexpr const char* kTraversalRejected = "access violation: path traversal rejected";
inline constexpr const char* kEmptyFilename = "access violation: empty filename";

struct TftpName {
  std::string relative;  // components joined by "/", never empty
};

// The requested name as a path relative to the served directory; refused
// with the text the client is sent.
Result<TftpName> check_tftp_filename(std::string_view requested);

// What tells one version of a file from another: a write in place moves
// the modification time, and the change time, which nobody can set back
// (restoring the modification time moves it too); a replacement the inode.
// Equal stamps are one version, for the wait before a read's first answer
// and for the transfer alike. What they cannot show is a write of the same
// size within the file system's clock tick of the one they were taken
// after.
struct TftpStamp {
  std::uint64_t size = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  static TftpStamp of(const struct stat& st);
  bool operator==(const TftpStamp& o) const;
};

struct TftpFile {
  UniqueFd fd;
  TftpStamp stamp;
};

// What a read sends before its client first answers, read without keeping
// the file open.
struct TftpFirstBlock {
  std::string bytes;  // at most one block
  TftpStamp stamp;
};

// The served directory, opened once and shared by the server's transfers.
class ServedDir {
 public:
  static Result<std::shared_ptr<ServedDir>> open(const std::string& path);
  ~ServedDir();
  ServedDir(const ServedDir&) = delete;
  ServedDir& operator=(const ServedDir&) = delete;

  // Opens a regular file for reading. A failure's code says why (EXDEV:
  // the path leads outside; EISDIR; EINVAL: not a regular file).
  Result<TftpFile> open_file(const std::string& relative) const;
  // The file's first `block` bytes and its size; fails as open_file.
  Result<TftpFirstBlock> first_block(const std::string& relative, std::size_t block) const;
  // Opens the file again, failing with ESTALE when it is no longer the
  // version `first` was read from (removed meanwhile included).
  Result<TftpFile> reopen(const std::string& relative, const TftpFirstBlock& first) const;
  // Fails with ESTALE when the open file `fd`, or what `relative` names
  // now, is no longer the version `stamp` describes: written to, truncated,
  // touched, its rights changed, replaced or removed.
  Result<void> check_unchanged(const std::string& relative, int fd, const TftpStamp& stamp) const;
  // Reads the whole file; fails as open_file.
  Result<std::string> read_file(const std::string& relative) const;
  // Starts an upload's atomic save: nothing but a regular file is ever
  // replaced (a link too is kNotRegularFile, a directory EISDIR), and a
  // failed save leaves any old file as it was. EXDEV: the parent leads
  // outside the tree; ENOENT: it is missing.
  Result<std::unique_ptr<AtomicFile>> begin_save(const std::string& relative) const;
  // Whether begin_save would start: the same failures, with no temporary
  // made.
  Result<void> check_save(const std::string& relative) const;
  // begin_save, the content and the commit in one.
  Result<void> save_file(const std::string& relative, std::string_view content) const;

 private:
  explicit ServedDir(int fd) : fd_(fd) {}
  // A descriptor, or -1 with errno set.
  // The stamp of what `relative` names now; ESTALE when that is no
  // regular file any more.
  Result<TftpStamp> reopen_stamp(const std::string& relative) const;
  [[nodiscard]] int open_beneath(const std::string& relative, int flags, int mode = 0) const;
  int fd_;
};

}  // namespace vx
