#include "health/settings.hpp"

#include "util/test_settings.hpp"
#include "util/text.hpp"

namespace vx::health {

namespace {
const char* const kDefaultAnchors[6] = {
    "1.1.1.1", "8.8.8.8", "9.9.9.9", "2606:4700:4700::1111", "2001:4860:4860::8888", "2620:fe::fe"};
const char* kFamilies[6] = {"ipv4", "ipv4", "ipv4", "ipv6", "ipv6", "ipv6"};

std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    auto comma = s.find(',', start);
    out.push_back(trim(s.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}
}  // namespace

Settings current_settings() {
  Settings s;
  std::vector<std::string> addrs(std::begin(kDefaultAnchors), std::end(kDefaultAnchors));
  if (auto given = test_setting(TestSetting::HealthAnchors)) {
    // Never fall back to the public table once a list is given.
    addrs = split_commas(*given);
    if (addrs.size() > 6) addrs.resize(6);
  }
  for (std::size_t i = 0; i < addrs.size(); ++i)
    if (!addrs[i].empty()) s.anchors.push_back({addrs[i], kFamilies[i]});
  s.probe_host = "www.cloudflare.com";
  if (auto host = test_setting(TestSetting::HealthProbeHost); host && !host->empty()) s.probe_host = *host;
  return s;
}

}  // namespace vx::health
