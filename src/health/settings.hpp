#pragma once
// Where the health check reaches out to: public hosts. A test build may
// point the probes at test hosts (util/test_settings.hpp): up to six anchor
// addresses, places one to three the IPv4 anchors, four to six the IPv6
// ones, and the host name of the DNS and HTTPS web probe.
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
