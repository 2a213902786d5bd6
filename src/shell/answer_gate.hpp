#pragma once
// The rule of a question that shows under the user's hands, for the
// window's own questions: the same rule, read from the same file and held
// to the same table of cases, as the page's (ui/src/kit/answerGuard.ts).
// Presses in the question's first moments and keys held down from before
// it showed answer nothing; Tab moves and modifiers hold at once; the wait
// runs once, from the showing, on the monotonic clock. No GTK here.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "answer_rule.hpp"  // kAnswerWaitMs, generated from the rule file

namespace vx::shell {

enum class KeyKind { move, hold, answer };

class AnswerGate {
 public:
  // `now_ms` and every later time: milliseconds of one monotonic clock.
  AnswerGate(std::int64_t shown_ms, std::vector<std::uint32_t> down_before,
             std::int64_t wait_ms = kAnswerWaitMs)
      : ready_at_(shown_ms + wait_ms), before_(std::move(down_before)) {}

  std::int64_t ready_at() const { return ready_at_; }
  bool ready(std::int64_t now_ms) const { return now_ms >= ready_at_; }

  // Whether the question gets this press; nothing restarts the wait.
  bool press(std::uint32_t key, KeyKind kind, std::int64_t now_ms) {
    if (std::find(before_.begin(), before_.end(), key) != before_.end()) return false;  // a repeat
    if (kind == KeyKind::answer && !ready(now_ms)) return false;
    if (std::find(taken_.begin(), taken_.end(), key) == taken_.end()) taken_.push_back(key);
    return true;
  }

  // Whether the question gets this release: only of a press it took.
  bool release(std::uint32_t key) {
    std::erase(before_, key);
    auto at = std::find(taken_.begin(), taken_.end(), key);
    if (at == taken_.end()) return false;
    taken_.erase(at);
    return true;
  }

  // Keys whose press the question took and whose release has not come.
  const std::vector<std::uint32_t>& pending() const { return taken_; }

 private:
  std::int64_t ready_at_;
  std::vector<std::uint32_t> before_;
  std::vector<std::uint32_t> taken_;
};

}  // namespace vx::shell
