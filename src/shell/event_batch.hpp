#pragma once
// Events on their way to the page: pushed from any thread, taken by the GTK
// thread as one batch per main-loop turn, one batch in the page at a time.
// Bounded: when the page falls behind, further events of one name merge
// into the latest of that name (so a closing event always arrives), and the
// counts of those dropped reach the page as "window://events-dropped".
// While the window is hidden nothing goes to the page: each name keeps its
// newest events (the oldest of a name make room first), handed over in
// their order once the window shows again.
// A name the page does not draw now waits too (its newest `keep`, what the
// page keeps of it anyway), and goes to the page when the page draws it
// again, before the next other event of its stream (same "scheme://"), or
// once it has waited its time (a slow pace). A name the page draws at a
// reader's pace waits the same way, for a short time.
// Bounds count rows as the page shows them: a name whose events update one
// row each (a transfer's start, then its end, under one "id") keeps one
// waiting event per row, the row's latest in the place of its first.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vx::shell {

inline constexpr const char* kEventsDropped = "window://events-dropped";

class EventBatch {
 public:
  using Clock = std::chrono::steady_clock;
  EventBatch(std::size_t max_events, std::size_t max_bytes,
             std::function<Clock::time_point()> now = Clock::now)
      : max_events_(max_events), max_bytes_(max_bytes), now_(std::move(now)) {}

  // Queues one event (payload is JSON text, as dump_json makes it: it goes
  // into the batch as it is). True when the caller must
  // schedule a flush: nothing was queued or in the page before.
  bool push(std::string_view name, std::string_view payload);

  struct Batch {
    // JSON array text ["name", payload, ...]: the queued events, the
    // latest of each name that did not fit, then the drop notice.
    std::string json;
    std::size_t events = 0;
  };
  // Everything queued, or nothing (the batcher goes idle) when the queue is
  // empty. The caller hands the batch to the page and calls delivered().
  std::optional<Batch> take();
  // The page has run the last batch. True when more is queued and the
  // caller must schedule another flush; otherwise the batcher goes idle.
  bool delivered();

  // While held (the window hidden) take() hands nothing out and each name
  // keeps at most `per_name` of its newest events, all names together
  // within the byte bound. Released: true when the caller must schedule a
  // flush for what waits.
  void hold(std::size_t per_name);
  bool release();

  // The page draws `name` at once (keep 0), or lets its rows wait up to
  // `wait` each, its newest `keep` of them (a stream not drawn, or drawn at
  // a reader's pace). A shorter wait than before hands on what waits now.
  // `row_key`, when not empty, is the payload's member naming the row an
  // event updates. True when the caller must schedule a flush.
  bool defer(std::string_view name, std::size_t keep, std::chrono::milliseconds wait,
             std::string_view row_key = {});
  // A new document: it has told nothing yet, and nothing of the old one's
  // undrawn streams waits for it.
  void new_document();
  // Hands on the waiting events of every name whose oldest has waited its
  // time. True when the caller must schedule a flush.
  bool ripen();
  bool has_deferred() const;
  // True once when an event began to wait sooner due than the ripening the
  // caller has set up (if any): it calls ripe_in() on the GTK thread.
  bool wants_ripening() { return want_ripening_.exchange(false); }
  // How long until the next ripen() has something to hand on; none when
  // nothing waits (the next waiting event asks again).
  std::optional<std::chrono::milliseconds> ripe_in();

  std::size_t queued_bytes() const;

 private:
  mutable std::mutex mu_;
  std::size_t max_events_, max_bytes_;
  std::string queued_;  // comma-joined "name","payload" pairs
  std::size_t events_ = 0;
  std::map<std::string, std::uint64_t> dropped_;
  struct Held {
    std::uint64_t order;
    std::string pair;
    std::string row = {};  // the row it updates (its row key's value); empty: a row of its own
  };
  std::map<std::string, Held> held_;  // per name, the latest event past the bounds
  std::uint64_t order_ = 0;
  bool busy_ = false;  // a flush is scheduled or a batch is in the page
  // While held: per name, its newest events in arrival order.
  bool holding_ = false;
  std::size_t per_name_ = 0;
  std::map<std::string, std::deque<Held>> kept_;
  std::size_t kept_bytes_ = 0;
  void keep(std::string_view name, Held&& held);
  // Per name, the payload member that names an event's row.
  std::map<std::string, std::string, std::less<>> row_keys_;
  std::string row_of(std::string_view name, std::string_view payload) const;
  std::function<Clock::time_point()> now_;
  // Names the page does not draw at once: their waiting payloads (in `pair`,
  // not yet escaped), bound and wait; `due` is when the oldest has waited enough.
  struct Deferred {
    std::size_t keep = 0;
    std::chrono::milliseconds wait{0};
    Clock::time_point due{};
    std::deque<Held> events;
  };
  std::optional<Clock::time_point> ripening_at_;  // what the caller's ripening is set for
  std::atomic<bool> want_ripening_{false};
  std::map<std::string, Deferred, std::less<>> deferred_;
  std::size_t deferred_bytes_ = 0;
  void enqueue(std::string_view name, std::string&& pair, std::string&& row = {});
  // Moves the waiting events of the names that `pick` accepts to the queue, in arrival order.
  template <class Pick>
  void hand_on(Pick pick);
  bool want_flush();
};

}  // namespace vx::shell
