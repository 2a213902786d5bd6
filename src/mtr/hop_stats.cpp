/*
 * Folds each round's samples into running statistics per TTL, and remembers where the target
 * answered so that rows beyond it stop growing.
 */
#include "mtr/hop_stats.hpp"

#include <algorithm>

namespace vx {

void HopStats::add(const HopSample& s) {
  ++sent;
  if (s.rtt_ms) {
    double r = *s.rtt_ms;
    ++recv;
    best = best ? std::min(*best, r) : r;
    worst = worst ? std::max(*worst, r) : r;
    last = r;
    ++n;
    // Welford's update, with d taken before the mean moves: RTTs 10 then 14 give d = 4, mean 12
    // and m2 = 4 * 2 = 8.
    double d = r - mean;
    mean += d / static_cast<double>(n);
    m2 += d * (r - mean);
    recent.push_back(r);
    if (recent.size() > kRecentRtts) recent.pop_front();
  }
  if (s.responder && std::find(host_addrs.begin(), host_addrs.end(), *s.responder) == host_addrs.end()) {
    host_addrs.push_back(*s.responder);
    hosts.push_back(s.responder->str());
  }
}

void HopTable::fold(const RoundSamples& round) {
  std::optional<std::uint8_t> target_here;
  for (const auto& s : round.samples)
    if (s.rtt_ms && s.responder && *s.responder == target_)
      target_here = target_here ? std::min(*target_here, s.ttl) : s.ttl;
  if (target_here) {
    target_seen_ = true;
    target_ttl_ = *target_here;
  }
  // Once the target was seen, its row keeps counting losses in rounds it leaves unanswered.
  std::uint8_t limit = target_seen_ ? std::max(round.largest_ttl, target_ttl_) : round.largest_ttl;
  if (limit == 0)
    for (const auto& s : round.samples) limit = std::max(limit, s.ttl);
  for (const auto& s : round.samples)
    if (s.ttl <= limit) rows_[s.ttl].add(s);
}

}  // namespace vx
