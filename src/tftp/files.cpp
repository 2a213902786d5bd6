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

int ServedDir::open_file(const std::string& relative, int& fd, std::uint64_t& size) const {
  // Non-blocking open: a FIFO or device in the tree must not hang the transfer.
  UniqueFd f{open_beneath(relative, O_RDONLY | O_NONBLOCK)};
  if (f.get() < 0) return errno;
  struct stat st {};
  if (::fstat(f.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  fd = f.release();
  size = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int ServedDir::read_file(const std::string& relative, std::string& out) const {
  std::uint64_t size = 0;
  int fd = -1;
  if (int err = open_file(relative, fd, size)) return err;
  UniqueFd f{fd};
  std::string data;
  data.reserve(static_cast<std::size_t>(size));
  if (auto r = read_all(f.get(), data); !r) return r.error().code;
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
  UniqueFd d{open_beneath(parent, O_PATH | O_DIRECTORY)};
  if (d.get() < 0 && errno == EXDEV) return EXDEV;
  return 0;
}

int ServedDir::begin_save(const std::string& relative, std::unique_ptr<AtomicFile>& out) const {
  auto [parent, leaf] = split_parent(relative);
  int d = open_beneath(parent, O_RDONLY | O_DIRECTORY);
  if (d < 0 && errno == EACCES) d = open_beneath(parent, O_PATH | O_DIRECTORY);
  if (d < 0) return errno;
  SaveOptions opts;
  opts.mode = 0644;
  opts.regular_only = true;
  auto opened = AtomicFile::open(d, leaf, opts, true);
  if (!opened) return opened.error().code;
  out = std::move(*opened);
  return 0;
}

int ServedDir::save_file(const std::string& relative, std::string_view content) const {
  std::unique_ptr<AtomicFile> f;
  if (int err = begin_save(relative, f)) return err;
  if (auto r = f->write(content); !r) return r.error().code;
  return error_code_of(f->commit());
}

}  // namespace vx
