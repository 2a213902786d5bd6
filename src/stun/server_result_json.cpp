#include "stun/server_result_json.hpp"

#include <algorithm>
#include <numeric>

namespace vx::stun {

Json server_row(const ServerResult& r) {
  Json j = Json::object();
  j["label"] = r.label;
  j["host"] = r.host;
  j["reachable"] = r.reachable();
  const auto& s = r.samples;
  if (s.empty()) {
    j["rttAvgMs"] = nullptr;
    j["rttBestMs"] = nullptr;
    j["rttWorstMs"] = nullptr;
    j["jitterMs"] = nullptr;
    j["lossPct"] = 100.0;
    j["mappedAddr"] = nullptr;
    // Only a server that answered with an error gets the key: rows stay as they were otherwise.
    if (r.error) j["error"] = *r.error;
    // Its own key: a name that did not resolve says nothing of UDP.
    if (r.lookup_error) j["lookupError"] = *r.lookup_error;
    return j;
  }
  double n = static_cast<double>(s.size());
  j["rttAvgMs"] = std::accumulate(s.begin(), s.end(), 0.0) / n;
  j["rttBestMs"] = *std::min_element(s.begin(), s.end());
  j["rttWorstMs"] = *std::max_element(s.begin(), s.end());
  j["jitterMs"] = s.size() >= 2 ? Json(stun_jitter(s) / (n - 1)) : Json(nullptr);
  j["lossPct"] = (static_cast<double>(r.count) - n) / static_cast<double>(r.count) * 100.0;
  j["mappedAddr"] = r.mapped ? Json(r.mapped->text()) : Json(nullptr);
  return j;
}

}  // namespace vx::stun
