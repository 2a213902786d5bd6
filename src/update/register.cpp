/*
 * Gives the catalogue a function that builds the updater's endpoints from their defaults, then
 * lets test settings replace address, key and CA file.
 */
#include "update/register.hpp"

#include "core/catalogue.hpp"
#include "update/release_json.hpp"
#include "util/test_settings.hpp"

namespace vx {

void register_update_commands(Catalogue& c) {
  c.setting<update::Endpoints>([] {
    update::Endpoints e;
    take_test_setting(TestSetting::UpdateEndpoint, e.endpoint);
    take_test_setting(TestSetting::UpdatePubkey, e.pubkey);
    take_test_setting(TestSetting::UpdateCaFile, e.ca_file);
    return e;
  });
}

}  // namespace vx
