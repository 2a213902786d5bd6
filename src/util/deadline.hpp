#pragma once
// One time limit for a whole exchange (connect, request, reply), rather than
// per read: a peer that drips bytes cannot stretch it.
#include <algorithm>
#include <chrono>
#include <string>

#include <fmt/format.h>

namespace vx {

// Milliseconds from now until `until`, for poll(); 0 once passed. Rounded
// up, so a remainder below a millisecond still waits instead of spinning.
inline int poll_ms_until(std::chrono::steady_clock::time_point until) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 24LL * 3600 * 1000));
}

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Deadline(std::chrono::milliseconds limit) : limit_(limit), at_(Clock::now() + limit) {}
  // Counting from `since` (when the work was asked for) rather than now.
  Deadline(std::chrono::milliseconds limit, Clock::time_point since) : limit_(limit), at_(since + limit) {}

  Clock::time_point at() const { return at_; }
  bool passed() const { return Clock::now() >= at_; }
  // Milliseconds left, for poll(); 0 once passed.
  int left_ms() const { return poll_ms_until(at_); }
  // The limit as people read it: "15 s".
  std::string limit_text() const {
    return fmt::format("{} s", std::chrono::ceil<std::chrono::seconds>(limit_).count());
  }

 private:
  std::chrono::milliseconds limit_;
  Clock::time_point at_;
};

}  // namespace vx
