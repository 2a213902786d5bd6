#include "event_batch.hpp"

#include <algorithm>
#include <vector>

#include "util/json.hpp"

namespace vx::shell {

namespace {
// The payload goes in as the JSON it is, not as a string of it: the page
// parses each batch once, and nothing is escaped twice on the way.
std::string pair_of(std::string_view name, std::string_view payload) {
  return dump_json(Json(std::string(name))) + "," + std::string(payload);
}
}  // namespace

bool EventBatch::push(std::string_view name, std::string_view payload) {
  {
    // An undrawn stream's payload waits as it came: most are replaced before they go.
    std::lock_guard lk(mu_);
    if (auto d = deferred_.find(name); d != deferred_.end()) {
      std::string row = row_of(name, payload);
      // A row that waits already takes its latest state, in its first one's place.
      if (!row.empty())
        for (auto it = d->second.events.rbegin(); it != d->second.events.rend(); ++it)
          if (it->row == row) {
            deferred_bytes_ = deferred_bytes_ - it->pair.size() + payload.size();
            it->pair = std::string(payload);
            return false;
          }
      if (d->second.events.empty()) {
        d->second.due = now_() + d->second.wait;
        if (!ripening_at_ || d->second.due < *ripening_at_) {
          ripening_at_ = d->second.due;
          want_ripening_ = true;
        }
      }
      deferred_bytes_ += payload.size() + 1;
      d->second.events.push_back(Held{order_++, std::string(payload), std::move(row)});
      // The oldest make room: the page keeps no more than `keep` of a name.
      while (!d->second.events.empty() &&
             (d->second.events.size() > d->second.keep || deferred_bytes_ > max_bytes_)) {
        deferred_bytes_ -= d->second.events.front().pair.size() + 1;
        d->second.events.pop_front();
      }
      return false;  // goes on when due, drawn or followed
    }
  }
  // Escaped outside the lock: producers do not wait on each other's copies.
  std::string pair = pair_of(name, payload);
  std::lock_guard lk(mu_);
  std::string row = holding_ ? row_of(name, payload) : std::string();
  // What waits of this event's stream goes first: a stream's end never overtakes its data.
  std::string_view scheme = name.substr(0, name.find("://"));
  if (deferred_bytes_ != 0)
    hand_on([&](std::string_view n, const Deferred&) { return n.substr(0, n.find("://")) == scheme; });
  enqueue(name, std::move(pair), std::move(row));
  if (holding_) return false;  // flushed once the window shows
  if (busy_) return false;
  busy_ = true;
  return true;
}

void EventBatch::enqueue(std::string_view name, std::string&& pair, std::string&& row) {
  if (holding_) {
    keep(name, Held{order_++, std::move(pair), std::move(row)});
    return;
  }
  if (events_ >= max_events_ || queued_.size() + pair.size() + 1 > max_bytes_) {
    auto [it, fresh] = held_.try_emplace(std::string(name));
    if (!fresh) ++dropped_[it->first];
    it->second = Held{order_++, std::move(pair)};
  } else {
    if (!queued_.empty()) queued_ += ',';
    queued_ += pair;
    ++events_;
  }
}

template <class Pick>
void EventBatch::hand_on(Pick pick) {
  std::vector<Deferred*> picked;
  std::vector<std::pair<std::string_view, Held*>> waiting;
  for (auto& [name, d] : deferred_)
    if (!d.events.empty() && pick(std::string_view(name), d)) {
      picked.push_back(&d);
      for (Held& h : d.events) waiting.emplace_back(name, &h);
    }
  std::sort(waiting.begin(), waiting.end(),
            [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
  for (auto& [name, h] : waiting) {
    deferred_bytes_ -= h->pair.size() + 1;
    enqueue(name, pair_of(name, h->pair), std::move(h->row));
  }
  for (Deferred* d : picked) d->events.clear();
}

bool EventBatch::want_flush() {
  if (holding_ || busy_ || (events_ == 0 && held_.empty())) return false;
  busy_ = true;
  return true;
}

std::string EventBatch::row_of(std::string_view name, std::string_view payload) const {
  auto key = row_keys_.find(name);
  if (key == row_keys_.end()) return {};
  auto parsed = parse_json(payload);
  if (!parsed || !parsed->value.is_object()) return {};
  auto it = parsed->value.find(key->second);
  if (it == parsed->value.end() || it->is_null()) return {};
  return dump_json(*it);
}

bool EventBatch::defer(std::string_view name, std::size_t keep, std::chrono::milliseconds wait,
                       std::string_view row_key) {
  std::lock_guard lk(mu_);
  if (!row_key.empty()) row_keys_[std::string(name)] = std::string(row_key);
  auto d = deferred_.find(name);
  if (keep > 0) {
    if (d == deferred_.end()) d = deferred_.emplace(std::string(name), Deferred{}).first;
    d->second.keep = std::min(keep, max_events_);
    bool sooner = wait < d->second.wait;
    d->second.wait = wait;
    // Waited long enough by the new measure: what is there goes now.
    if (!sooner || d->second.events.empty()) return false;
    hand_on([&](std::string_view n, const Deferred&) { return n == name; });
    return want_flush();
  }
  if (d == deferred_.end()) return false;
  hand_on([&](std::string_view n, const Deferred&) { return n == name; });
  deferred_.erase(d);
  return want_flush();
}

void EventBatch::new_document() {
  std::lock_guard lk(mu_);
  deferred_.clear();
  deferred_bytes_ = 0;
  row_keys_.clear();
  ripening_at_.reset();
}

bool EventBatch::ripen() {
  std::lock_guard lk(mu_);
  if (deferred_bytes_ == 0) return false;
  auto now = now_();
  hand_on([&](std::string_view, const Deferred& d) { return d.due <= now; });
  return want_flush();
}

std::optional<std::chrono::milliseconds> EventBatch::ripe_in() {
  std::lock_guard lk(mu_);
  std::optional<Clock::time_point> first;
  for (const auto& [name, d] : deferred_)
    if (!d.events.empty() && (!first || d.due < *first)) first = d.due;
  ripening_at_ = first;
  if (!first) return std::nullopt;
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(*first - now_()),
                  std::chrono::milliseconds(0));
}

bool EventBatch::has_deferred() const {
  std::lock_guard lk(mu_);
  return !deferred_.empty();
}

void EventBatch::keep(std::string_view name, Held&& held) {
  auto& mine = kept_[std::string(name)];
  auto same_row = mine.rend();
  if (!held.row.empty())
    same_row = std::find_if(mine.rbegin(), mine.rend(), [&](const Held& h) { return h.row == held.row; });
  if (same_row != mine.rend()) {
    // The row's latest state in the place of its first: one row, one event.
    kept_bytes_ = kept_bytes_ - same_row->pair.size() + held.pair.size();
    same_row->pair = std::move(held.pair);
  } else {
    kept_bytes_ += held.pair.size() + 1;
    mine.push_back(std::move(held));
  }
  auto drop_oldest = [&](std::deque<Held>& q, const std::string& of) {
    kept_bytes_ -= q.front().pair.size() + 1;
    q.pop_front();
    ++dropped_[of];
  };
  if (mine.size() > per_name_) drop_oldest(mine, std::string(name));
  // Past the byte bound the name holding the most gives way, never a name's last event.
  while (kept_bytes_ > max_bytes_) {
    auto most = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (it->second.size() > 1 && (most == kept_.end() || it->second.size() > most->second.size()))
        most = it;
    if (most == kept_.end()) break;
    drop_oldest(most->second, most->first);
  }
}

void EventBatch::hold(std::size_t per_name) {
  std::lock_guard lk(mu_);
  holding_ = true;
  per_name_ = per_name == 0 ? 1 : per_name;
}

bool EventBatch::release() {
  std::lock_guard lk(mu_);
  if (!holding_) return false;
  holding_ = false;
  if (busy_ || (events_ == 0 && held_.empty() && kept_.empty() && dropped_.empty())) return false;
  busy_ = true;
  return true;
}

std::optional<EventBatch::Batch> EventBatch::take() {
  std::lock_guard lk(mu_);
  if (holding_ || (events_ == 0 && held_.empty() && kept_.empty())) {
    busy_ = false;
    return std::nullopt;
  }
  Batch b;
  b.events = events_;
  b.json = "[" + queued_;
  auto append = [&](const std::string& pair) {
    if (b.json.size() > 1) b.json += ',';
    b.json += pair;
    ++b.events;
  };
  std::vector<const Held*> late;
  for (const auto& [name, h] : held_) late.push_back(&h);
  std::sort(late.begin(), late.end(), [](const Held* a, const Held* b) { return a->order < b->order; });
  for (const Held* h : late) append(h->pair);
  // Kept while hidden: after everything queued before, in arrival order.
  std::vector<const Held*> kept;
  for (const auto& [name, q] : kept_)
    for (const Held& h : q) kept.push_back(&h);
  std::sort(kept.begin(), kept.end(), [](const Held* a, const Held* b) { return a->order < b->order; });
  for (const Held* h : kept) append(h->pair);
  if (!dropped_.empty()) {
    Json counts = Json::object();
    for (const auto& [name, n] : dropped_) counts[name] = n;
    append(pair_of(kEventsDropped, dump_json(counts)));
  }
  b.json += "]";
  held_.clear();
  kept_.clear();
  kept_bytes_ = 0;
  dropped_.clear();
  std::string().swap(queued_);
  events_ = 0;
  return b;
}

bool EventBatch::delivered() {
  std::lock_guard lk(mu_);
  if (holding_ || (events_ == 0 && held_.empty() && kept_.empty())) {
    busy_ = false;
    return false;
  }
  return true;
}

std::size_t EventBatch::queued_bytes() const {
  std::lock_guard lk(mu_);
  return queued_.size();
}

}  // namespace vx::shell
