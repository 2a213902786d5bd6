#pragma once
// Where the health check reaches out to. Defaults are public hosts; every
// entry can be overridden from the environment so that tests (and sites
// that block these hosts) can point the probes elsewhere:
//   VX_HEALTH_ANCHORS     up to six comma-separated addresses; places one to
//                         three are the IPv4 anchors, four to six the IPv6 ones
//   VX_HEALTH_PROBE_HOST  host name of the DNS and HTTPS web probe
#include <string>
#include <vector>

namespace vx::health {

struct Anchor {
  std::string address;
  const char* family;  // "ipv4" or "ipv6", by place in the table
};

struct Settings {
  std::vector<Anchor> anchors;
  std::string probe_host;
};

// Read once per call, so a changed environment takes effect at the next run.
Settings current_settings();

}  // namespace vx::health
