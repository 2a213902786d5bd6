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
    it = counts_.emplace(std::move(key), Count{0, now, now}).first;
  }
  it->second.n = decayed(it->second, now) + 1;
  it->second.at = now;
}

void TftpAskers::answered(std::string_view address, TftpClock::time_point now) {
  auto it = counts_.find(std::string(address));
  if (it == counts_.end()) return;
  it->second.n = std::max(0.0, decayed(it->second, now) - 1);
  it->second.at = now;
}

std::optional<TftpClock::time_point> TftpAskers::since(std::string_view address) const {
  auto it = counts_.find(std::string(address));
  if (it == counts_.end()) return std::nullopt;
  return it->second.since;
}

double TftpAskers::count(std::string_view address, TftpClock::time_point now) const {
  auto it = counts_.find(std::string(address));
  return it == counts_.end() ? 0 : decayed(it->second, now);
}

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct View {
  const TftpHeld& places;
  const std::vector<TftpCut>& cuts;
  bool gone(std::size_t i) const {
    for (const auto& c : cuts)
      if (c.index == i) return true;
    return false;
  }
  // The first place, in order of arrival, that `pred` takes.
  template <class Pred>
  std::size_t first(Pred pred) const {
    for (std::size_t i = 0; i < places.size(); ++i)
      if (!gone(i) && pred(*places[i])) return i;
    return kNone;
  }
  template <class Pred>
  std::size_t count(Pred pred) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < places.size(); ++i) n += !gone(i) && pred(*places[i]);
    return n;
  }
};

// Where a client of `address` answering now finds an answered place: kNone
// when one is free, the place it takes otherwise; nullopt when there is none.
std::optional<std::size_t> answered_room(const View& v, std::size_t self, std::string_view address,
                                         const TftpAskers& askers, const TftpBounds& b,
                                         TftpClock::time_point now) {
  auto holds = [&](const TftpPlace& p) { return p.answered; };
  if (v.count(holds) < b.answered) return kNone;
  std::size_t victim = v.first([](const TftpPlace& p) { return p.answered && p.finished; });
  if (victim != kNone) return victim;
  bool flood = askers.noisy(address, now);
  // A flood's source gives way, the one silent longest first: to a client
  // at once, to another flood's source once it has been silent a round trip.
  for (std::size_t i = 0; i < v.places.size(); ++i) {
    const auto& p = *v.places[i];
    if (i == self || v.gone(i) || !p.answered || !askers.noisy(p.address, now)) continue;
    if (flood && now - p.last_heard < b.first_round_trip) continue;
    if (victim == kNone || p.last_heard < v.places[victim]->last_heard) victim = i;
  }
  if (victim == kNone) return std::nullopt;
  return victim;
}

}  // namespace

TftpVerdict tftp_admit_request(const TftpHeld& places, std::string_view address, const TftpAskers& askers,
                               const TftpBounds& b, TftpClock::time_point now) {
  TftpVerdict v;
  View view{places, v.cuts};
  auto waiting = [](const TftpPlace& p) { return !p.answered; };
  if (view.count([&](const TftpPlace& p) { return p.address == address && !p.finished; }) >= b.per_address) {
    // The address's own oldest waiting transfer gives way: requests forged
    // with a client's address cannot keep that client out.
    auto own = view.first([&](const TftpPlace& p) { return p.address == address && waiting(p); });
    if (own == kNone) {
      v.refusal = kTftpTooManyFromAddress;
      return v;
    }
    v.cuts.push_back({own, kTftpTooManyFromAddress});
  }
  // A flood's source that would find no answered place once answered is
  // told at once. A client waits in line: a place may free, or a flood's
  // source be told apart, before it answers, and when it answers it waits
  // on until its time runs out. The answered place is made when it is
  // answered: a request that never is takes none.
  if (askers.noisy(address, now) && !answered_room(view, kNone, address, askers, b, now)) {
    v.refusal = kTftpBusy;
    return v;
  }
  if (view.count(waiting) >= b.waiting) {
    bool flood = askers.noisy(address, now);
    auto among = [&](auto pred) {
      return view.first([&](const TftpPlace& p) {
        return waiting(p) && (!flood || askers.noisy(p.address, now)) && pred(p);
      });
    };
    auto sent_for = [&](const TftpPlace& p, auto d) {
      return p.first_sent != TftpClock::time_point{} && now - p.first_sent >= d;
    };
    // A client's transfer keeps its place through the server's retransmit
    // schedule: it may still answer. A flood's sources make room for a
    // client at once, and for each other once they had a chance.
    std::size_t victim = kNone;
    if (!flood) victim = among([&](const TftpPlace& p) { return askers.noisy(p.address, now); });
    if (victim == kNone && !flood) {
      auto mine = askers.since(address);
      victim = among([&](const TftpPlace& p) {
        auto theirs = askers.since(p.address);
        return mine && theirs && *theirs - *mine >= TftpAskers::kHalfLife;
      });
    }
    if (victim == kNone && flood)
      victim = among([&](const TftpPlace& p) { return p.resent || sent_for(p, b.first_round_trip / 8); });
    if (victim == kNone) {
      v.cuts.clear();
      v.refusal = kTftpBusy;
      return v;
    }
    v.cuts.push_back({victim, kTftpBusy});
  }
  v.ok = true;
  return v;
}

TftpVerdict tftp_admit_answer(const TftpHeld& places, std::size_t index, const TftpAskers& askers,
                              const TftpBounds& b, TftpClock::time_point now) {
  TftpVerdict v;
  View view{places, v.cuts};
  auto room = answered_room(view, index, places[index]->address, askers, b, now);
  if (!room) {
    v.refusal = kTftpBusy;
    return v;
  }
  if (*room != kNone) v.cuts.push_back({*room, kTftpBusy});
  v.ok = true;
  return v;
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
