/*
 * Layers the updater's settings, configuration first and then the caller's non-empty values, and
 * shapes a release as JSON for the page.
 */
#include "update/release_json.hpp"

namespace vx::update {

namespace {

void replace_unless_empty(const std::string& given, std::string& value) {
  if (!given.empty()) value = given;
}

}  // namespace

Settings settings_from_config(const Json& updater, const Endpoints& given) {
  Settings s;
  // The first entry of the list is used; an absent, empty or non-array value leaves the endpoint
  // at its default.
  if (updater.contains("endpoints") && updater["endpoints"].is_array() && !updater["endpoints"].empty())
    s.endpoint = updater["endpoints"][0].get<std::string>();
  if (updater.contains("pubkey") && updater["pubkey"].is_string())
    s.pubkey = updater["pubkey"].get<std::string>();
  replace_unless_empty(given.endpoint, s.endpoint);
  replace_unless_empty(given.pubkey, s.pubkey);
  replace_unless_empty(given.ca_file, s.ca_file);
  return s;
}

Json release_descriptor(const Release& r, const std::string& running_version) {
  return Json{
      {"version", r.version}, {"currentVersion", running_version}, {"date", r.date}, {"body", r.notes}};
}

}  // namespace vx::update
