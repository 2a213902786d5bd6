#pragma once
#include <optional>
#include <string>

#include "util/result.hpp"

namespace vx {

// Reads a descriptor line by line. A line ends at "\n", which is removed
// together with a "\r" just before it; a last line without "\n" is returned
// as it is. Each byte is looked at once, and a line longer than the caller's
// bound is an error rather than a buffer that grows without limit. Does not
// own the descriptor.
class LineReader {
 public:
  LineReader(int fd, std::size_t max_line) : fd_(fd), max_line_(max_line) {}
  // The next line; nullopt at the end of the stream; an error on a read
  // error or a line longer than the bound (the reader is then spent).
  Result<std::optional<std::string>> next();

 private:
  int fd_;
  std::size_t max_line_;
  std::string buf_;
  std::size_t pos_ = 0;      // start of the current line
  std::size_t scanned_ = 0;  // bytes from pos_ known to hold no "\n"
  bool eof_ = false;
  std::optional<Error> failed_;
};

}  // namespace vx
