#include "util/lines.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <unistd.h>

namespace vx {

Result<std::optional<std::string>> LineReader::next() {
  if (failed_) return *failed_;
  for (;;) {
    const char* from = buf_.data() + pos_ + scanned_;
    auto* nl = static_cast<const char*>(std::memchr(from, '\n', buf_.size() - pos_ - scanned_));
    if (nl) {
      std::size_t at = static_cast<std::size_t>(nl - buf_.data());
      std::size_t end = at > pos_ && buf_[at - 1] == '\r' ? at - 1 : at;
      if (end - pos_ > max_line_) break;
      std::string line = buf_.substr(pos_, end - pos_);
      pos_ = at + 1;
      scanned_ = 0;
      return std::optional<std::string>(std::move(line));
    }
    scanned_ = buf_.size() - pos_;
    // The "\r" of a "\r\n" may still come: one byte of grace.
    if (scanned_ > max_line_ + 1 || (eof_ && scanned_ > max_line_)) break;
    if (eof_) {
      if (scanned_ == 0) return std::optional<std::string>();
      std::string line = buf_.substr(pos_);
      buf_.clear();
      pos_ = scanned_ = 0;
      return std::optional<std::string>(std::move(line));
    }
    // Drop what has been handed out before reading more.
    if (pos_ > 0) {
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    char chunk[8192];
    ssize_t r = ::read(fd_, chunk, sizeof chunk);
    // A terminal whose other side has closed reads EIO: that is its end.
    if (r < 0 && errno == EIO && ::isatty(fd_)) r = 0;
    if (r < 0) {
      if (errno == EINTR) continue;
      failed_ = Error{fmt::format("Could not read: {}", os_error_text(errno)), errno};
      return *failed_;
    }
    if (r == 0)
      eof_ = true;
    else
      buf_.append(chunk, static_cast<std::size_t>(r));
  }
  failed_ = Error{fmt::format("A line is longer than {} bytes", max_line_), EMSGSIZE};
  return *failed_;
}

}  // namespace vx
