#pragma once
// What an operation that can fail returns below the command boundary: its
// value, or the error text a command would show (with the errno behind it
// when the system gave one, for callers that choose by kind).
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "util/os_error.hpp"

namespace vx {

struct Error {
  std::string text;
  int code = 0;  // errno when the failure came from the system, else 0
  int kind = 0;  // which failure, where an area names several for its callers; 0: none named
};

// "<system message> (os error <n>)" with its errno.
inline Error os_failure(int err) { return Error{os_error_text(err), err}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // On success: an empty Error, so a caller that asks anyway reads no garbage.
  const Error& error() const {
    static const Error none;
    const Error* e = std::get_if<1>(&v_);
    return e ? *e : none;
  }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const {
    static const Error none;
    return error_ ? *error_ : none;
  }

 private:
  std::optional<Error> error_;
};

// 0 on success, else the error's code.
template <class T>
int error_code_of(const Result<T>& r) {
  return r ? 0 : r.error().code;
}

// A Result<void> from an errno-style outcome: 0 is success.
inline Result<void> os_result(int err) {
  if (err == 0) return {};
  return os_failure(err);
}

}  // namespace vx
