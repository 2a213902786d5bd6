#pragma once
// The updater's JSON: its settings from the configuration, and what the page
// receives for a release.
#include <string>

#include "update/updater.hpp"
#include "util/json.hpp"

namespace vx::update {

// The configured values; tests point them elsewhere with VX_UPDATE_ENDPOINT,
// VX_UPDATE_PUBKEY and VX_UPDATE_CA_FILE.
Settings settings_from_config(const Json& updater);

Json release_descriptor(const Release& r, const std::string& running_version);

}  // namespace vx::update
