#include "tftp/files.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "util/text.hpp"

namespace vx {

namespace {

struct ScopedFd {
  int fd;
  ~ScopedFd() {
    if (fd >= 0) ::close(fd);
  }
};

std::atomic<unsigned> temp_counter{0};

}  // namespace

std::variant<TftpName, TftpRejected> check_tftp_filename(std::string_view requested) {
  std::string name = trim(requested);
  std::size_t start = 0;
  while (start < name.size() && (name[start] == '/' || name[start] == '\\')) ++start;
  std::vector<std::string_view> parts;
  std::string_view rest = std::string_view(name).substr(start);
  bool first = true;
  while (true) {
    auto cut = rest.find('/');
    std::string_view part = rest.substr(0, cut);
    if (!part.empty()) {
      if (part == ".." || (part == "." && first)) return TftpRejected{kTraversalRejected};
      if (part != ".") parts.push_back(part);
      first = false;
    }
    if (cut == std::string_view::npos) break;
    rest = rest.substr(cut + 1);
  }
  if (parts.empty()) return TftpRejected{kEmptyFilename};
  std::string rel;
  for (auto p : parts) {
    if (!rel.empty()) rel.push_back('/');
    rel.append(p);
  }
  return TftpName{rel};
}

std::shared_ptr<ServedDir> ServedDir::open(const std::string& path) {
  int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::shared_ptr<ServedDir>(new ServedDir(fd));
}

ServedDir::~ServedDir() { ::close(fd_); }

int ServedDir::open_beneath(const std::string& relative, int flags, int mode) const {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.mode = static_cast<std::uint64_t>(mode);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, fd_, relative.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EAGAIN);
  return static_cast<int>(fd);
}

int ServedDir::read_file(const std::string& relative, std::string& out) const {
  // Non-blocking open: a FIFO or device in the tree must not hang the transfer.
  ScopedFd f{open_beneath(relative, O_RDONLY | O_NONBLOCK)};
  if (f.fd < 0) return errno;
  struct stat st{};
  if (::fstat(f.fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  out = std::move(data);
  return 0;
}

namespace {
std::pair<std::string, std::string> split_parent(const std::string& relative) {
  auto cut = relative.rfind('/');
  if (cut == std::string::npos) return {".", relative};
  return {relative.substr(0, cut), relative.substr(cut + 1)};
}
}  // namespace

int ServedDir::check_parent(const std::string& relative) const {
  auto [parent, leaf] = split_parent(relative);
  ScopedFd d{open_beneath(parent, O_PATH | O_DIRECTORY)};
  if (d.fd < 0 && errno == EXDEV) return EXDEV;
  return 0;
}

int ServedDir::save_file(const std::string& relative, std::string_view content) const {
  auto [parent, leaf] = split_parent(relative);
  ScopedFd d{open_beneath(parent, O_PATH | O_DIRECTORY)};
  if (d.fd < 0) return errno;
  // Short fixed name: the leaf may already be near the length limit.
  std::string temp = ".vx-upload-" + std::to_string(::getpid()) + "-" + std::to_string(temp_counter++) + ".part";
  ScopedFd f{::openat(d.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644)};
  if (f.fd < 0) return errno;
  int err = 0;
  std::size_t done = 0;
  while (done < content.size() && !err) {
    ssize_t n = ::write(f.fd, content.data() + done, content.size() - done);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (!err && ::fsync(f.fd) != 0) err = errno;
  if (!err && ::renameat(d.fd, temp.c_str(), d.fd, leaf.c_str()) != 0) err = errno;
  if (err) ::unlinkat(d.fd, temp.c_str(), 0);
  return err;
}

}  // namespace vx
