#pragma once
#include <atomic>
#include <chrono>

#include "core/catalogue.hpp"
#include "health/settings.hpp"
#include "util/child.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace vx {
void register_health_commands(Catalogue& c);
}

namespace vx::health {
// The application's health check: whether a run is going on.
struct HealthState {
  std::atomic<bool> running{false};
};

// One run of the health check against `settings`, programs looked up in
// `programs`: the report, or an error when a run is already going on. The
// web probe's limit counts from `asked`.
Result<Json> health_check_run(HealthState& state, const Settings& settings, const ProgramPath& programs,
                              std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now());
}  // namespace vx::health
