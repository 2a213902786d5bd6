// Whatever the environment says, a build without test settings uses the
// compiled-in endpoints and the compiled-in release key.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/config.hpp"
#include "core/app.hpp"
#include "core/catalogue.hpp"
#include "health/health.hpp"
#include "remediation/fix_plan.hpp"
#include "update/register.hpp"
#include "update/release_json.hpp"
#include "util/test_settings.hpp"
#include "vcheck/settings.hpp"
#include "whois/whois.hpp"

namespace vx {
// Declared by hand, so a changed parameter list shows up when linking and not when compiling.
void register_vcheck_commands(Catalogue& c);
void register_remediation_commands(Catalogue& c);
}  // namespace vx

using namespace vx;

TEST(ShippedSettings, TheEnvironmentChangesNothing) {
  // The values differ from the defaults expected below, so a setting that did follow its variable
  // would be noticed.
  const std::pair<const char*, const char*> env[] = {
      {"VX_UPDATE_ENDPOINT", "https://attacker.test/latest.json"},
      {"VX_UPDATE_PUBKEY", "dW50cnVzdGVkIGNvbW1lbnQ6IGF0dGFja2VyCg=="},
      {"VX_UPDATE_CA_FILE", "/tmp/attacker-ca.pem"},
      {"VX_UPDATE_DPKG_ROOT", "/tmp/attacker-root"},
      {"VX_UPDATE_LOCK_WAIT", "0"},
      {"VX_RDAP_HOST", "rdap.attacker.test"},
      {"VX_WHOIS_IANA_HOST", "whois.attacker.test"},
      {"VX_RDAP_CA_FILE", "/tmp/attacker-ca.pem"},
      {"VX_HEALTH_ANCHORS", "192.0.2.1"},
      {"VX_HEALTH_PROBE_HOST", "probe.attacker.test"},
      {"VX_LINK_QUALITY_TARGET", "192.0.2.1"},
      {"VX_FIX_DEFAULT_RESOLVERS", "192.0.2.53"},
  };
  // Must come before the registrations and make_app, so that anything they read from the
  // environment would already be there.
  for (const auto& [name, value] : env) ::setenv(name, value, 1);

  EXPECT_FALSE(test_settings_enabled());
  // The bound is FixDefaultResolvers itself; an enumerator with a higher value would not be
  // visited.
  for (int s = 0; s <= static_cast<int>(TestSetting::FixDefaultResolvers); ++s)
    EXPECT_FALSE(test_setting(static_cast<TestSetting>(s))) << s;

  // What the tools' registrations give a new application.
  Catalogue c;
  register_update_commands(c);
  register_whois_commands(c);
  register_health_commands(c);
  register_vcheck_commands(c);
  register_remediation_commands(c);
  auto app = make_app(c, nullptr);
  auto& settings = app->settings();

  // An empty table is enough, as only the updater's part of the configuration is read.
  assets::AssetTable no_assets({}, {}, {});
  Json updater = config::build_app_context(no_assets).services["updater"];
  auto u = update::settings_from_config(updater, settings.get<update::Endpoints>());
  // Endpoint and key are compared with the built configuration and not with literals, so changing
  // them there needs no edit here.
  EXPECT_EQ(u.endpoint, updater["endpoints"][0].get<std::string>());
  EXPECT_EQ(u.pubkey, updater["pubkey"].get<std::string>());
  EXPECT_EQ(u.ca_file, "");

  auto w = settings.get<WhoisSettings>();
  EXPECT_EQ(w.rdap_host, "rdap.org");
  EXPECT_EQ(w.iana_whois, "whois.iana.org");
  EXPECT_EQ(w.ca_file, "");

  auto h = settings.get<health::Settings>();
  // Stops the test before anchors[0] is read from an empty list. The count would also expose a
  // list replaced by the single address in VX_HEALTH_ANCHORS.
  ASSERT_EQ(h.anchors.size(), 6u);
  EXPECT_EQ(h.anchors[0].address, "1.1.1.1");
  EXPECT_EQ(h.probe_host, "www.cloudflare.com");

  EXPECT_EQ(settings.get<vcheck::Settings>().link_quality_target, "1.1.1.1");
  EXPECT_EQ(settings.get<remediation::FixSettings>().default_resolvers,
            (std::vector<std::string>{"1.1.1.1", "8.8.8.8"}));

  // The environment belongs to the whole process, so tests that run later would see these values.
  for (const auto& [name, value] : env) ::unsetenv(name);
}
