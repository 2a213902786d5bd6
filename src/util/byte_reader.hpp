#pragma once
// Reading network-order fields out of received bytes without running past
// their end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace vx {

// Received bytes, borrowed.
using ByteView = std::span<const std::uint8_t>;

// Big-endian values at `at`; the caller has checked that they are there.
inline std::uint16_t load_be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint16_t load_be16(std::span<const std::uint8_t> b, std::size_t at) {
  return load_be16(b.data() + at);
}
inline std::uint16_t load_be16(std::string_view b, std::size_t at) {
  return load_be16(reinterpret_cast<const std::uint8_t*>(b.data()) + at);
}
inline std::uint32_t load_be32(const std::uint8_t* p) {
  return std::uint32_t{load_be16(p)} << 16 | load_be16(p + 2);
}
inline std::uint32_t load_be32(std::string_view b, std::size_t at) {
  return load_be32(reinterpret_cast<const std::uint8_t*>(b.data()) + at);
}

// A cursor over a span of bytes. Each read either takes its whole field and
// moves on, or fails (short data) and leaves the cursor and output as they were.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  explicit ByteReader(std::span<const std::uint8_t> b) : ByteReader(b.data(), b.size()) {}
  explicit ByteReader(std::string_view b)
      : ByteReader(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()) {}

  std::size_t left() const { return n_; }

  bool u8(std::uint8_t& v) {
    if (n_ < 1) return false;
    v = p_[0];
    return skip(1);
  }
  bool u16(std::uint16_t& v) {
    if (n_ < 2) return false;
    v = load_be16(p_);
    return skip(2);
  }
  // Little-endian, as 802.11 elements carry their counts.
  bool u16le(std::uint16_t& v) {
    if (n_ < 2) return false;
    v = static_cast<std::uint16_t>(p_[0] | p_[1] << 8);
    return skip(2);
  }
  bool u32(std::uint32_t& v) {
    if (n_ < 4) return false;
    v = load_be32(p_);
    return skip(4);
  }
  bool bytes(std::uint8_t* out, std::size_t k) {
    if (n_ < k) return false;
    std::memcpy(out, p_, k);
    return skip(k);
  }
  // The next `k` bytes, borrowed.
  bool view(std::size_t k, ByteView& out) {
    if (n_ < k) return false;
    out = ByteView(p_, k);
    return skip(k);
  }
  bool skip(std::size_t k) {
    if (n_ < k) return false;
    p_ += k;
    n_ -= k;
    return true;
  }
  // Bytes up to the next NUL (consumed) or the end; `found` tells which.
  std::string_view until_nul(bool& found) {
    auto* nul = static_cast<const std::uint8_t*>(std::memchr(p_, 0, n_));
    found = nul != nullptr;
    std::size_t len = found ? static_cast<std::size_t>(nul - p_) : n_;
    std::string_view s(reinterpret_cast<const char*>(p_), len);
    skip(found ? len + 1 : len);
    return s;
  }
  // Everything left.
  std::string_view rest() {
    std::string_view s(reinterpret_cast<const char*>(p_), n_);
    skip(n_);
    return s;
  }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
};

}  // namespace vx
