#pragma once
// The updater's JSON: its settings from the configuration, and what the page
// receives for a release.
#include <string>

#include "update/updater.hpp"
#include "util/json.hpp"

namespace vx::update {

// The configured values; a test build may point them at a test server and
// key (util/test_settings.hpp).
Settings settings_from_config(const Json& updater);

Json release_descriptor(const Release& r, const std::string& running_version);

}  // namespace vx::update
