#pragma once
// Names a client asks for, and file access that cannot leave the served
// directory: every lookup is resolved beneath it by the kernel, so symbolic
// links and ".." inside the tree cannot lead out.
#include <memory>
#include <string>
#include <string_view>
#include <variant>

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

  // Reads the whole file; 0 or an errno (EXDEV: the path leads outside).
  int read_file(const std::string& relative, std::string& out) const;
  // 0 when the file's parent resolves inside the tree (or does not exist
  // yet), EXDEV when it leads outside.
  int check_parent(const std::string& relative) const;
  // Writes a temporary sibling and renames it over the target, so a failed
  // save leaves any old file as it was; 0 or an errno.
  int save_file(const std::string& relative, std::string_view content) const;

 private:
  explicit ServedDir(int fd) : fd_(fd) {}
  int open_beneath(const std::string& relative, int flags, int mode = 0) const;
  int fd_;
};

}  // namespace vx
