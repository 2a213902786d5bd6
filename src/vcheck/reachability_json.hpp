#pragma once
// Reachability results as the rows of the check's answer.
#include <optional>
#include <vector>

#include "util/json.hpp"
#include "vcheck/reachability.hpp"

namespace vx::vcheck {

// One row per target, `times` from probe_reachability.
Json reachability_rows(const std::vector<Endpoint>& targets, const std::vector<std::optional<double>>& times);

}  // namespace vx::vcheck
