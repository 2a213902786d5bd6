#pragma once
// Names a client asks for, and file access that cannot leave the served
// directory: every lookup is resolved beneath it by the kernel, so symbolic
// links and ".." inside the tree cannot lead out.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "util/atomic_save.hpp"

namespace vx {

inline constexpr const char* kTraversalRejected = "access violation: path traversal rejected";
inline constexpr const char* kEmptyFilename = "access violation: empty filename";

struct TftpName {
  std::string relative;  // components joined by "/", never empty
};
struct TftpRejected {
  std::string text;
};

// The requested name as a path relative to the served directory, or the
// rejection text.
std::variant<TftpName, TftpRejected> check_tftp_filename(std::string_view requested);

// The served directory, opened once and shared by the server's transfers.
class ServedDir {
 public:
  // Opens `path`; null with errno set on failure.
  static std::shared_ptr<ServedDir> open(const std::string& path);
  ~ServedDir();
  ServedDir(const ServedDir&) = delete;
  ServedDir& operator=(const ServedDir&) = delete;

  // Opens a regular file for reading: 0 with `fd` and `size` set, or an
  // errno (EXDEV: the path leads outside; EISDIR; EINVAL: not a regular file).
  int open_file(const std::string& relative, int& fd, std::uint64_t& size) const;
  // Reads the whole file; 0 or an errno as open_file.
  int read_file(const std::string& relative, std::string& out) const;
  // 0 when the file's parent resolves inside the tree (or does not exist
  // yet), EXDEV when it leads outside.
  int check_parent(const std::string& relative) const;
  // Starts an upload's atomic save: nothing but a regular file is ever
  // replaced (kNotRegularFile), and a failed save leaves any old file as it
  // was; 0 or an errno.
  int begin_save(const std::string& relative, std::unique_ptr<AtomicFile>& out) const;
  // begin_save, the content and the commit in one.
  int save_file(const std::string& relative, std::string_view content) const;

 private:
  explicit ServedDir(int fd) : fd_(fd) {}
  int open_beneath(const std::string& relative, int flags, int mode = 0) const;
  int fd_;
};

}  // namespace vx
