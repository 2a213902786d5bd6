#include "tftp/admission.hpp"

#include <algorithm>
#include <cmath>

#include "tftp/transfer.hpp"

namespace vx {

double TftpAskers::decayed(const Count& c, TftpClock::time_point now) {
  double halves = std::chrono::duration<double>(now - c.at) / std::chrono::duration<double>(kHalfLife);
  return halves <= 0 ? c.n : c.n * std::exp2(-halves);
}

void TftpAskers::asked(std::string_view address, TftpClock::time_point now) {
  std::string key(address);
  auto it = counts_.find(key);
  if (it == counts_.end()) {
    if (counts_.size() >= kMostAddresses) {
      // Forget the addresses that asked about once; failing that, all of them.
      std::erase_if(counts_, [&](const auto& c) { return decayed(c.second, now) < 2; });
      if (counts_.size() >= kMostAddresses) counts_.clear();
    }
    it = counts_.emplace(std::move(key), Count{0, now}).first;
  }
  it->second.n = decayed(it->second, now) + 1;
  it->second.at = now;
}

void TftpAskers::completed(std::string_view address, TftpClock::time_point now) {
  auto it = counts_.find(std::string(address));
  if (it == counts_.end()) return;
  it->second.n = std::max(0.0, decayed(it->second, now) - 1);
  it->second.at = now;
}

double TftpAskers::count(std::string_view address, TftpClock::time_point now) const {
  auto it = counts_.find(std::string(address));
  return it == counts_.end() ? 0 : decayed(it->second, now);
}

namespace {

bool gone(const std::vector<TftpCut>& cuts, const TftpPlace* p) {
  return std::ranges::any_of(cuts, [&](const TftpCut& c) { return c.place == p; });
}

// The place `better` prefers, among those `pred` takes.
template <class Pred, class Better>
const TftpPlace* pick(const TftpHeld& places, const std::vector<TftpCut>& cuts, Pred pred, Better better) {
  const TftpPlace* best = nullptr;
  for (const auto* p : places)
    if (!gone(cuts, p) && pred(*p) && (!best || better(*p, *best))) best = p;
  return best;
}

bool older(const TftpPlace& a, const TftpPlace& b) { return a.arrived < b.arrived; }
bool quieter_since(const TftpPlace& a, const TftpPlace& b) { return a.last_heard < b.last_heard; }

}  // namespace

TftpVerdict tftp_admit_request(const TftpHeld& own, std::size_t waiting, const TftpPlace* oldest,
                               double asked, const TftpBounds& b) {
  TftpVerdict v;
  if (asked > b.noisy_above) {
    v.refusal = kTftpBusy;
    return v;
  }
  std::size_t running = 0;
  for (const auto* p : own) running += !p->finished;
  if (running >= b.per_address) {
    // The address's own oldest waiting transfer gives way: requests forged
    // with a client's address cannot keep that client out.
    auto mine = pick(own, v.cuts, [](const TftpPlace& p) { return !p.answered; }, older);
    if (!mine) {
      v.refusal = kTftpTooManyFromAddress;
      return v;
    }
    v.cuts.push_back({mine, kTftpTooManyFromAddress});
    --waiting;
  }
  if (waiting >= b.waiting) {
    if (!oldest || gone(v.cuts, oldest)) {
      v.cuts.clear();
      v.refusal = kTftpBusy;
      return v;
    }
    v.cuts.push_back({oldest, nullptr});
  }
  v.ok = true;
  return v;
}

TftpVerdict tftp_admit_answer(const TftpHeld& answered, const TftpPlace& me, const TftpAskers& askers,
                              const TftpBounds& b, TftpClock::time_point now) {
  TftpVerdict v;
  if (answered.size() < b.answered) {
    v.ok = true;
    return v;
  }
  const double mine = askers.count(me.address, now);
  // A client that asked for its share of transfers at once asks as much as
  // that without being a flood's source.
  const double noisier = std::max(mine, static_cast<double>(b.per_address)) + kTftpClearlyQuieter;
  auto other = [&](const TftpPlace& p) { return &p != &me; };
  auto victim = pick(answered, v.cuts, [&](const TftpPlace& p) { return other(p) && p.finished; }, older);
  if (!victim)
    victim = pick(
        answered, v.cuts,
        [&](const TftpPlace& p) { return other(p) && askers.count(p.address, now) > noisier; },
        quieter_since);
  // Silence alone does not tell a client that lost a packet from one gone:
  // a stalled place goes only to a newcomer that has waited as long, never
  // to a source whose answer came the moment it asked.
  if (!victim && now - me.arrived >= b.stalled_after)
    victim = pick(
        answered, v.cuts,
        [&](const TftpPlace& p) {
          return other(p) && now - p.last_heard >= b.stalled_after &&
                 askers.count(p.address, now) + kTftpClearlyQuieter >= mine;
        },
        quieter_since);
  if (!victim) {
    v.refusal = kTftpBusy;
    return v;
  }
  v.cuts.push_back({victim, kTftpBusy});
  v.ok = true;
  return v;
}

void TftpDropped::drop(Slot& s) {
  if (!s.live) return;
  at_.erase(s.peer);
  name_bytes_ -= s.e.filename.size();
  s.e = Entry{};
  s.live = false;
}

void TftpDropped::remember(std::uint64_t peer, Entry e) {
  forget(peer);
  if (e.filename.size() > kMostNameBytes) return;
  if (ring_.capacity() < kMostEntries) ring_.reserve(kMostEntries);
  while (used_ > 0 && (used_ == kMostEntries || name_bytes_ + e.filename.size() > kMostNameBytes)) {
    drop(ring_[oldest_]);
    oldest_ = (oldest_ + 1) % kMostEntries;
    --used_;
  }
  // Until the ring is whole, slots are added at its end.
  std::size_t at = (oldest_ + used_) % kMostEntries;
  if (at == ring_.size()) ring_.emplace_back();
  auto& s = ring_[at];
  s.peer = peer;
  s.live = true;
  name_bytes_ += e.filename.size();
  s.e = std::move(e);
  ++used_;
  at_[peer] = static_cast<std::uint32_t>(at);
}

const TftpDropped::Entry* TftpDropped::find(std::uint64_t peer, TftpClock::time_point now) {
  auto it = at_.find(peer);
  if (it == at_.end()) return nullptr;
  auto& s = ring_[it->second];
  if (now >= s.e.until) {
    drop(s);
    return nullptr;
  }
  return &s.e;
}

TftpDropped::Entry TftpDropped::take(std::uint64_t peer) {
  auto& s = ring_[at_.at(peer)];
  Entry e = s.e;
  drop(s);
  return e;
}

void TftpDropped::forget(std::uint64_t peer) {
  if (auto it = at_.find(peer); it != at_.end()) drop(ring_[it->second]);
}

bool TftpSummary::loud(TftpClock::time_point now, std::size_t cost, std::optional<Report>& due) {
  if (stopped_) return true;
  due = flush(now);
  if (now >= until_) {
    until_ = now + kEvery;
    used_ = 0;
  }
  if (held_ || used_ + cost > budget_) return false;
  used_ += cost;
  return true;
}

std::optional<TftpSummary::Report> TftpSummary::hold(std::string filename, std::string peer,
                                                     std::string error) {
  Report r{std::move(filename), std::move(peer), std::move(error)};
  if (stopped_) return r;
  ++held_;
  last_ = std::move(r);
  return std::nullopt;
}

std::optional<TftpSummary::Report> TftpSummary::flush(TftpClock::time_point now) {
  if (!held_ || now < until_) return std::nullopt;
  Report r{last_.filename, last_.peer, text_(last_.error, held_)};
  held_ = 0;
  until_ = now + kEvery;
  used_ = budget_;  // the summary took this second's place
  return r;
}

std::optional<TftpSummary::Report> TftpSummary::stop() {
  until_ = {};
  auto r = flush(TftpClock::now());
  stopped_ = true;
  return r;
}

}  // namespace vx
