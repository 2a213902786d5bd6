#pragma once
// The updater's JSON: its settings from the configuration, and what the page
// receives for a release.
#include <string>

#include "update/updater.hpp"
#include "util/json.hpp"

namespace vx::update {

// The updater's server, an application setting: each value given replaces
// the configured one, an empty one keeps it. Only a test build gives any, to
// point the updater at a test server and key (util/test_settings.hpp).
struct Endpoints {
  std::string endpoint;
  std::string pubkey;
  std::string ca_file;
};

// The configured values, with what `given` replaces.
Settings settings_from_config(const Json& updater, const Endpoints& given);

Json release_descriptor(const Release& r, const std::string& running_version);

}  // namespace vx::update
