#pragma once
#include "core/catalogue.hpp"
#include "health/settings.hpp"
#include "util/json.hpp"

namespace vx {
void register_health_commands(Catalogue& c);
}

namespace vx::health {
// One run of the health check against `settings`: the report, or
// CommandError when a run is already going on.
Json health_check_run(const Settings& settings);
}  // namespace vx::health
