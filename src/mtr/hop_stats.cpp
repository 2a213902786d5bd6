#include "mtr/hop_stats.hpp"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

Json number_or_null(std::optional<double> v) {
  if (!v || !std::isfinite(*v)) return nullptr;
  return *v;
}

}  // namespace

void HopStats::add(const HopSample& s) {
  ++sent;
  if (s.rtt_ms) {
    double r = *s.rtt_ms;
    ++recv;
    best = best ? std::min(*best, r) : r;
    worst = worst ? std::max(*worst, r) : r;
    last = r;
    ++n;
    double d = r - mean;
    mean += d / static_cast<double>(n);
    m2 += d * (r - mean);
    recent.push_back(r);
    if (recent.size() > kRecentRtts) recent.pop_front();
  }
  if (s.responder) {
    std::string text = s.responder->str();
    if (std::find(hosts.begin(), hosts.end(), text) == hosts.end()) hosts.push_back(std::move(text));
  }
}

Json HopStats::row(std::uint8_t ttl) const {
  Json j = Json::object();
  j["ttl"] = ttl;
  j["hosts"] = hosts;
  j["sent"] = sent;
  j["recv"] = recv;
  j["lossPct"] = sent == 0 ? 0.0 : static_cast<double>(sent - recv) / static_cast<double>(sent) * 100.0;
  j["lastMs"] = number_or_null(last);
  j["avgMs"] = n == 0 ? Json(nullptr) : number_or_null(mean);
  j["bestMs"] = number_or_null(best);
  j["worstMs"] = number_or_null(worst);
  j["stddevMs"] = n == 0 ? Json(nullptr) : number_or_null(std::sqrt(m2 / static_cast<double>(n)));
  if (recent.size() < 2) {
    j["jitterMs"] = nullptr;
  } else {
    double sum = 0;
    for (std::size_t i = 1; i < recent.size(); ++i) sum += std::fabs(recent[i] - recent[i - 1]);
    j["jitterMs"] = number_or_null(sum / static_cast<double>(recent.size() - 1));
  }
  Json spark = Json::array();
  std::size_t from = recent.size() > kSparkLength ? recent.size() - kSparkLength : 0;
  for (std::size_t i = from; i < recent.size(); ++i) spark.push_back(number_or_null(recent[i]));
  j["spark"] = std::move(spark);
  return j;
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
  std::uint8_t limit = target_seen_ ? std::max(round.largest_ttl, target_ttl_) : round.largest_ttl;
  if (limit == 0)
    for (const auto& s : round.samples) limit = std::max(limit, s.ttl);
  for (const auto& s : round.samples)
    if (s.ttl <= limit) rows_[s.ttl].add(s);
}

Json HopTable::snapshot(const std::string& target_text, std::uint64_t round) const {
  Json hops = Json::array();
  for (const auto& [ttl, stats] : rows_) hops.push_back(stats.row(ttl));
  Json j = Json::object();
  j["target"] = target_text;
  j["targetIp"] = target_.str();
  j["round"] = round;
  j["hops"] = std::move(hops);
  return j;
}

}  // namespace vx
