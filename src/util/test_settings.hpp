#pragma once
// Endpoints, keys and targets that tests point at local test hosts. Only a
// build configured with VX_TEST_SETTINGS takes them from the environment;
// any other build answers none for each, so the shipped program trusts only
// what was compiled into it. Read where each tool registers its commands,
// into the application's settings, never while commands run.
#include <optional>
#include <string>

namespace vx {

enum class TestSetting {
  UpdateEndpoint,       // the update manifest's URL
  UpdatePubkey,         // the release key (base64 of a minisign key file)
  UpdateCaFile,         // extra trust anchors for the update server
  UpdateDpkgRoot,       // the root update step's package manager works on this root (dpkg --root)
  UpdateLockWait,       // seconds the root update step waits for the package manager's lock
  UpdateAptGet,         // the program the root update step runs in place of apt-get
  RdapHost,             // the RDAP bootstrap host
  WhoisIanaHost,        // the IANA WHOIS server
  RdapCaFile,           // extra trust anchors for RDAP
  HealthAnchors,        // up to six comma-separated anchor addresses
  HealthProbeHost,      // the health check's DNS and web probe host
  HealthCaFile,         // trust anchors for the health check's web probe
  LinkQualityTarget,    // the address whose path MTU the call check measures
  FixDefaultResolvers,  // comma-separated resolvers the DNS fix sets by default
};

// The setting's value in a test build when it is set (even to an empty
// text); none otherwise.
std::optional<std::string> test_setting(TestSetting s);
// Puts the setting's value in `value` when it is given and not empty.
void take_test_setting(TestSetting s, std::string& value);
// Whether this build reads test settings at all.
bool test_settings_enabled();

}  // namespace vx
