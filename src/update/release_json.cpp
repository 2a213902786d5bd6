#include "update/release_json.hpp"

#include <cstdlib>

namespace vx::update {

namespace {

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

Settings settings_from_config(const Json& updater) {
  Settings s;
  if (updater.contains("endpoints") && updater["endpoints"].is_array() && !updater["endpoints"].empty())
    s.endpoint = updater["endpoints"][0].get<std::string>();
  if (updater.contains("pubkey") && updater["pubkey"].is_string())
    s.pubkey = updater["pubkey"].get<std::string>();
  s.endpoint = env_or("VX_UPDATE_ENDPOINT", s.endpoint);
  s.pubkey = env_or("VX_UPDATE_PUBKEY", s.pubkey);
  s.ca_file = env_or("VX_UPDATE_CA_FILE", "");
  return s;
}

Json release_descriptor(const Release& r, const std::string& running_version) {
  return Json{
      {"version", r.version}, {"currentVersion", running_version}, {"date", r.date}, {"body", r.notes}};
}

}  // namespace vx::update
