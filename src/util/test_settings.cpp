/*
 * Reads overrides from the environment when VX_TEST_SETTINGS is defined and answers none for each
 * setting otherwise. Both branches define the same functions, so callers need no #ifdef, and
 * take_test_setting, shared by both, leaves its argument alone when there is no value.
 */
#include "util/test_settings.hpp"

#ifdef VX_TEST_SETTINGS
#include <cstdlib>
#endif

namespace vx {

#ifdef VX_TEST_SETTINGS

namespace {
const char* env_name(TestSetting s) {
  // Without a default label the compiler can warn about an enumerator that has no name here.
  switch (s) {
    case TestSetting::UpdateEndpoint:
      return "VX_UPDATE_ENDPOINT";
    case TestSetting::UpdatePubkey:
      return "VX_UPDATE_PUBKEY";
    case TestSetting::UpdateCaFile:
      return "VX_UPDATE_CA_FILE";
    case TestSetting::UpdateDpkgRoot:
      return "VX_UPDATE_DPKG_ROOT";
    case TestSetting::UpdateLockWait:
      return "VX_UPDATE_LOCK_WAIT";
    case TestSetting::UpdateAptGet:
      return "VX_UPDATE_APT_GET";
    case TestSetting::RdapHost:
      return "VX_RDAP_HOST";
    case TestSetting::WhoisIanaHost:
      return "VX_WHOIS_IANA_HOST";
    case TestSetting::RdapCaFile:
      return "VX_RDAP_CA_FILE";
    case TestSetting::HealthAnchors:
      return "VX_HEALTH_ANCHORS";
    case TestSetting::HealthProbeHost:
      return "VX_HEALTH_PROBE_HOST";
    case TestSetting::HealthCaFile:
      return "VX_HEALTH_CA_FILE";
    case TestSetting::LinkQualityTarget:
      return "VX_LINK_QUALITY_TARGET";
    case TestSetting::FixDefaultResolvers:
      return "VX_FIX_DEFAULT_RESOLVERS";
  }
  return "";
}
}  // namespace

std::optional<std::string> test_setting(TestSetting s) {
  const char* v = std::getenv(env_name(s));
  if (!v) return std::nullopt;
  // Copied, since getenv's pointer may not outlive a later change to the environment.
  return std::string(v);
}

bool test_settings_enabled() { return true; }

#else

std::optional<std::string> test_setting(TestSetting) { return std::nullopt; }

bool test_settings_enabled() { return false; }

#endif

void take_test_setting(TestSetting s, std::string& value) {
  // A variable set to an empty text keeps the caller's default, though test_setting itself reports
  // it as set.
  if (auto v = test_setting(s); v && !v->empty()) value = *v;
}

}  // namespace vx
