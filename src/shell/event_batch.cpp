#include "event_batch.hpp"

#include <algorithm>
#include <vector>

#include "util/json.hpp"

namespace vx::shell {

bool EventBatch::push(std::string_view name, std::string_view payload) {
  // Escaped outside the lock: producers do not wait on each other's copies.
  std::string pair = dump_json(Json(std::string(name))) + "," + dump_json(Json(std::string(payload)));
  std::lock_guard lk(mu_);
  if (events_ >= max_events_ || queued_.size() + pair.size() + 1 > max_bytes_) {
    auto [it, fresh] = held_.try_emplace(std::string(name));
    if (!fresh) ++dropped_[it->first];
    it->second = Held{order_++, std::move(pair)};
  } else {
    if (!queued_.empty()) queued_ += ',';
    queued_ += pair;
    ++events_;
  }
  if (busy_) return false;
  busy_ = true;
  return true;
}

std::optional<EventBatch::Batch> EventBatch::take() {
  std::lock_guard lk(mu_);
  if (events_ == 0 && held_.empty()) {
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
  if (!dropped_.empty()) {
    Json counts = Json::object();
    for (const auto& [name, n] : dropped_) counts[name] = n;
    append(dump_json(Json(kEventsDropped)) + "," + dump_json(Json(dump_json(counts))));
  }
  b.json += "]";
  held_.clear();
  dropped_.clear();
  std::string().swap(queued_);
  events_ = 0;
  return b;
}

bool EventBatch::delivered() {
  std::lock_guard lk(mu_);
  if (events_ == 0 && held_.empty()) {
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
