#include "mtr/hop_stats_json.hpp"

#include <cmath>

namespace vx {

namespace {

Json number_or_null(std::optional<double> v) {
  if (!v || !std::isfinite(*v)) return nullptr;
  return *v;
}

}  // namespace

Json hop_row_json(const HopStats& s, std::uint8_t ttl) {
  Json j = Json::object();
  j["ttl"] = ttl;
  j["hosts"] = s.hosts;
  j["sent"] = s.sent;
  j["recv"] = s.recv;
  j["lossPct"] =
      s.sent == 0 ? 0.0 : static_cast<double>(s.sent - s.recv) / static_cast<double>(s.sent) * 100.0;
  j["lastMs"] = number_or_null(s.last);
  j["avgMs"] = s.n == 0 ? Json(nullptr) : number_or_null(s.mean);
  j["bestMs"] = number_or_null(s.best);
  j["worstMs"] = number_or_null(s.worst);
  j["stddevMs"] = s.n == 0 ? Json(nullptr) : number_or_null(std::sqrt(s.m2 / static_cast<double>(s.n)));
  if (s.recent.size() < 2) {
    j["jitterMs"] = nullptr;
  } else {
    double sum = 0;
    for (std::size_t i = 1; i < s.recent.size(); ++i) sum += std::fabs(s.recent[i] - s.recent[i - 1]);
    j["jitterMs"] = number_or_null(sum / static_cast<double>(s.recent.size() - 1));
  }
  Json spark = Json::array();
  std::size_t from = s.recent.size() > kSparkLength ? s.recent.size() - kSparkLength : 0;
  for (std::size_t i = from; i < s.recent.size(); ++i) spark.push_back(number_or_null(s.recent[i]));
  j["spark"] = std::move(spark);
  return j;
}

Json hop_table_json(const HopTable& t, const std::string& target_text, std::uint64_t round) {
  Json hops = Json::array();
  for (const auto& [ttl, stats] : t.rows()) hops.push_back(hop_row_json(stats, ttl));
  Json j = Json::object();
  j["target"] = target_text;
  j["targetIp"] = t.target().str();
  j["round"] = round;
  j["hops"] = std::move(hops);
  return j;
}

}  // namespace vx
