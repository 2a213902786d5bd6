#pragma once
// Where the health check reaches out to: public hosts, an application
// setting. A test build may point the probes at test hosts
// (util/test_settings.hpp).
#include <string>
#include <vector>

namespace vx::health {

struct Anchor {
  std::string address;
  const char* family;  // "ipv4" or "ipv6", by place in the table
};

// Up to six comma-separated addresses: places one to three are the IPv4
// anchors, four to six the IPv6 ones; an empty place is skipped and keeps
// the others where they are.
std::vector<Anchor> anchors_from_list(const std::string& list);

struct Settings {
  std::vector<Anchor> anchors =
      anchors_from_list("1.1.1.1,8.8.8.8,9.9.9.9,2606:4700:4700::1111,2001:4860:4860::8888,2620:fe::fe");
  std::string probe_host = "www.cloudflare.com";  // the DNS and HTTPS web probe's host
  std::string ca_file;                            // the web probe's trust anchors; empty: the system's
};

}  // namespace vx::health
