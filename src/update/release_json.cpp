#include "update/release_json.hpp"

#include "util/test_settings.hpp"

namespace vx::update {

namespace {

void override_from_test(TestSetting s, std::string& value) {
  if (auto v = test_setting(s); v && !v->empty()) value = *v;
}

}  // namespace

Settings settings_from_config(const Json& updater) {
  Settings s;
  if (updater.contains("endpoints") && updater["endpoints"].is_array() && !updater["endpoints"].empty())
    s.endpoint = updater["endpoints"][0].get<std::string>();
  if (updater.contains("pubkey") && updater["pubkey"].is_string())
    s.pubkey = updater["pubkey"].get<std::string>();
  override_from_test(TestSetting::UpdateEndpoint, s.endpoint);
  override_from_test(TestSetting::UpdatePubkey, s.pubkey);
  override_from_test(TestSetting::UpdateCaFile, s.ca_file);
  return s;
}

Json release_descriptor(const Release& r, const std::string& running_version) {
  return Json{
      {"version", r.version}, {"currentVersion", running_version}, {"date", r.date}, {"body", r.notes}};
}

}  // namespace vx::update
