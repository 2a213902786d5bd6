#include "update/register.hpp"

#include "core/catalogue.hpp"
#include "update/release_json.hpp"
#include "util/test_settings.hpp"

namespace vx {

void register_update_commands(Catalogue& c) {
  c.setting<update::Endpoints>([] {
    update::Endpoints e;
    if (auto v = test_setting(TestSetting::UpdateEndpoint)) e.endpoint = *v;
    if (auto v = test_setting(TestSetting::UpdatePubkey)) e.pubkey = *v;
    if (auto v = test_setting(TestSetting::UpdateCaFile)) e.ca_file = *v;
    return e;
  });
}

}  // namespace vx
