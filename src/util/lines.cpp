#include "util/lines.hpp"

#include <cerrno>

#include <unistd.h>

namespace vx {

std::optional<std::string> LineReader::next() {
  for (;;) {
    auto nl = buf_.find('\n', pos_);
    if (nl != std::string::npos) {
      std::size_t end = nl;
      if (end > pos_ && buf_[end - 1] == '\r') --end;
      std::string line = buf_.substr(pos_, end - pos_);
      pos_ = nl + 1;
      if (pos_ > 8192) {
        buf_.erase(0, pos_);
        pos_ = 0;
      }
      return line;
    }
    if (eof_) {
      if (pos_ < buf_.size()) {
        std::string line = buf_.substr(pos_);
        buf_.clear();
        pos_ = 0;
        return line;
      }
      return std::nullopt;
    }
    char chunk[8192];
    ssize_t r = ::read(fd_, chunk, sizeof chunk);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      eof_ = true;
      continue;
    }
    buf_.append(chunk, static_cast<std::size_t>(r));
  }
}

}  // namespace vx
