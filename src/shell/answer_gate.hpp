#pragma once
// The rule of a question that shows under the user's hands, for the
// window's own questions: the same rule, read from the same file and held
// to the same table of cases, as the page's (ui/src/kit/answerGuard.ts).
// Presses in the question's first moments and keys held down from before
// it showed answer nothing; Tab moves, modifiers hold and the safe answer
// acts at once; the wait runs once, from the showing, on the monotonic
// clock. No GTK here.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "answer_rule.hpp"  // kAnswerWaitMs, generated from the rule file

namespace vx::shell {

enum class KeyKind { move, hold, safe, answer };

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
    if (has(before_, key) || has(refused_, key)) return false;  // a repeat of a key that answers nothing
    if (kind == KeyKind::answer && !ready(now_ms)) {
      refused_.push_back(key);
      return false;
    }
    if (!has(taken_, key)) taken_.push_back(key);
    return true;
  }

  // Whether the question gets this release: only of a press it took.
  bool release(std::uint32_t key) {
    std::erase(before_, key);
    std::erase(refused_, key);
    auto at = std::find(taken_.begin(), taken_.end(), key);
    if (at == taken_.end()) return false;
    taken_.erase(at);
    return true;
  }

  // Keys whose press the question saw (taken or refused) and whose release has not come.
  std::vector<std::uint32_t> pending() const {
    std::vector<std::uint32_t> all = taken_;
    all.insert(all.end(), refused_.begin(), refused_.end());
    return all;
  }

 private:
  std::int64_t ready_at_;
  std::vector<std::uint32_t> before_;
  std::vector<std::uint32_t> taken_;
  std::vector<std::uint32_t> refused_;  // pressed in the first moments: nothing until released

  static bool has(const std::vector<std::uint32_t>& v, std::uint32_t k) {
    return std::find(v.begin(), v.end(), k) != v.end();
  }
};

}  // namespace vx::shell
