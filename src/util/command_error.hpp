#pragma once
// The error of every command: one text the front end shows as it is.
#include <string>
#include <utility>

#include "util/os_error.hpp"

namespace vx {

class CommandError {
 public:
  explicit CommandError(std::string text) : text_(std::move(text)) {}
  // "<system message> (os error <n>)".
  static CommandError os(int err) { return CommandError(os_error_text(err)); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace vx
