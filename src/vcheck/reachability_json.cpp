/*
 * Pairs endpoints with their connect times by index into JSON rows, so times needs an entry for
 * each target.
 */
#include "vcheck/reachability_json.hpp"

namespace vx::vcheck {

Json reachability_rows(const std::vector<Endpoint>& targets,
                       const std::vector<std::optional<double>>& times) {
  Json rows = Json::array();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const auto& t = targets[i];
    Json r = Json::object();
    r["id"] = t.id;
    r["label"] = t.label;
    r["host"] = t.host;
    r["port"] = t.port;
    r["proto"] = t.proto;
    r["reachable"] = times[i].has_value();
    // An unreachable target keeps its rttMs key, holding null.
    r["rttMs"] = times[i] ? Json(*times[i]) : Json(nullptr);
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace vx::vcheck
