#pragma once
// The error of every command: one text the front end shows as it is. Thrown
// only up to the dispatcher; below it failures are Result values.
#include <exception>
#include <string>
#include <utility>

#include "util/os_error.hpp"
#include "util/result.hpp"

namespace vx {

class CommandError : public std::exception {
 public:
  explicit CommandError(std::string text) : text_(std::move(text)) {}
  explicit CommandError(const Error& error) : text_(error.text) {}
  // "<system message> (os error <n>)".
  static CommandError os(int err) { return CommandError(os_error_text(err)); }
  const std::string& text() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// The value of `r`, or its error thrown as the command's error.
template <class T>
T value_or_throw(Result<T> r) {
  if (!r) throw CommandError(r.error());
  return std::move(r).value();
}
inline void value_or_throw(Result<void> r) {
  if (!r) throw CommandError(r.error());
}

}  // namespace vx
