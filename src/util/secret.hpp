#pragma once
// Key material held in memory: zeroed when it is done with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vx {

// Overwrites memory with zeros in a way the compiler keeps.
void secure_zero(void* p, std::size_t n);
inline void secure_zero(std::string& s) { secure_zero(s.data(), s.size()); }
inline void secure_zero(std::vector<std::uint8_t>& b) { secure_zero(b.data(), b.size()); }

// A text that is zeroed when dropped (passwords, keys, passphrases).
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string s) : s_(std::move(s)) {}
  SecretText(const SecretText& o) : s_(o.s_) {}
  SecretText& operator=(const SecretText& o) {
    if (this != &o) {
      secure_zero(s_);
      s_ = o.s_;
    }
    return *this;
  }
  ~SecretText() { secure_zero(s_); }
  const std::string& str() const { return s_; }
  void wipe() {
    secure_zero(s_);
    s_.clear();
  }

 private:
  std::string s_;
};

}  // namespace vx
