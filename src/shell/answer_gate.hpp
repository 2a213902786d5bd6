#pragma once
// The rule of a question that shows under the user's hands, for the
// window's own questions: the same rule, read from the same file and held
// to the same table of cases, as the page's (ui/src/kit/answerGuard.ts).
// Every press is judged by when it was made, not when it is handled: keys
// that wait behind a busy window or a window manager are not late for it.
// Presses in the question's first moments, keys held down from before it
// showed, and a burst of typing that began before it showed (until it
// pauses for the wait) answer nothing; Tab moves, modifiers hold and the
// safe answer acts at once; the wait runs once, from the showing, and the
// answers count only once they look available. Times: milliseconds of one
// monotonic clock. No GTK here.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "answer_rule.hpp"  // kAnswerWaitMs, generated from the rule file

namespace vx::shell {

enum class KeyKind { move, hold, safe, answer };

class AnswerGate {
 public:
  // `last_press_ms`: the user's last press (key or pointer) before the question showed, if known.
  AnswerGate(std::int64_t shown_ms, std::vector<std::uint32_t> down_before,
             std::optional<std::int64_t> last_press_ms = std::nullopt, std::int64_t wait_ms = kAnswerWaitMs)
      : wait_(wait_ms), ready_at_(shown_ms + wait_ms), before_(std::move(down_before)) {
    if (last_press_ms && *last_press_ms <= shown_ms && shown_ms - *last_press_ms < wait_ms)
      burst_ = *last_press_ms;
  }

  // The question showed later than first stamped (a window manager mapped it late): the wait runs from then.
  void shown(std::int64_t at_ms) { ready_at_ = std::max(ready_at_, at_ms + wait_); }
  // The wait's timer has run: the answers look available from `at_ms` on.
  void made_available(std::int64_t at_ms) { available_at_ = std::max(at_ms, ready_at_); }

  std::int64_t ready_at() const { return ready_at_; }
  // Whether an answer pressed at `at_ms` counts: after the wait, and once the answers looked available.
  bool ready(std::int64_t at_ms) const { return available_at_ && at_ms >= *available_at_; }

  // Whether the question gets this press, made at `at_ms`; nothing restarts the wait.
  bool press(std::uint32_t key, KeyKind kind, std::int64_t at_ms) {
    bool in_burst = burst_goes_on(kind, at_ms);
    if (has(before_, key) || has(refused_, key)) return false;  // a repeat of a key that answers nothing
    if (kind == KeyKind::answer && (in_burst || !ready(at_ms))) {
      refused_.push_back(key);
      return false;
    }
    if (!has(taken_, key)) taken_.push_back(key);
    return true;
  }

  // Whether a click of the pointer made at `at_ms` answers (the safe answer's aside). It goes on with a
  // burst as a key does.
  bool click(std::int64_t at_ms) {
    bool in_burst = goes_on(at_ms);
    return !in_burst && ready(at_ms);
  }

  // A press the question does not get, made at `at_ms`: the pointer beside it (the second press of the
  // double-click that asked), a key aimed elsewhere. It answers nothing, and goes on with a burst as any
  // press does, Tab's moves and held modifiers aside.
  void aside(KeyKind kind, std::int64_t at_ms) { burst_goes_on(kind, at_ms); }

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
  // Tab's moves and held modifiers work the question itself: they neither lengthen a burst nor end it.
  bool burst_goes_on(KeyKind kind, std::int64_t at_ms) {
    return kind != KeyKind::move && kind != KeyKind::hold && goes_on(at_ms);
  }

  // Whether a press at `at_ms` is in a burst that began before the showing; it goes on with it.
  bool goes_on(std::int64_t at_ms) {
    if (!burst_) return false;
    if (at_ms - *burst_ >= wait_) {
      burst_.reset();  // the burst paused: it is over
      return false;
    }
    burst_ = std::max(*burst_, at_ms);
    return true;
  }

  std::int64_t wait_;
  std::int64_t ready_at_;
  std::optional<std::int64_t> available_at_;
  std::optional<std::int64_t> burst_;  // the last press of a burst that began before the showing
  std::vector<std::uint32_t> before_;
  std::vector<std::uint32_t> taken_;
  std::vector<std::uint32_t> refused_;  // pressed in the first moments: nothing until released

  static bool has(const std::vector<std::uint32_t>& v, std::uint32_t k) {
    return std::find(v.begin(), v.end(), k) != v.end();
  }
};

// When an event was made, on the monotonic clock, from its display time
// stamp (milliseconds, wrapping at 32 bits): a local X server stamps with the
// same monotonic clock. A stamp that cannot be that (none, ahead of now, or
// older than any event still on its way) is taken as now.
inline std::int64_t event_time_ms(std::int64_t now_ms, std::uint32_t stamp_ms) {
  constexpr std::uint32_t kOldest = 60'000;
  if (stamp_ms == 0) return now_ms;
  std::uint32_t age = static_cast<std::uint32_t>(now_ms) - stamp_ms;
  return age <= kOldest ? now_ms - age : now_ms;
}

}  // namespace vx::shell
