#pragma once
#include <optional>
#include <string>

namespace vx {

// Reads a descriptor line by line with an 8 KiB buffer. A line ends at "\n",
// which is removed together with a "\r" just before it; a last line without
// "\n" is returned as it is. Does not own the descriptor.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line, or nullopt at end of stream or on a read error.
  std::optional<std::string> next();

 private:
  int fd_;
  std::string buf_;
  std::size_t pos_ = 0;
  bool eof_ = false;
};

}  // namespace vx
