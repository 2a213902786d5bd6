#include "health/settings.hpp"

#include "util/text.hpp"

namespace vx::health {

std::vector<Anchor> anchors_from_list(const std::string& list) {
  static const char* const kFamilies[6] = {"ipv4", "ipv4", "ipv4", "ipv6", "ipv6", "ipv6"};
  std::vector<Anchor> out;
  std::size_t place = 0;
  for (std::size_t start = 0; place < 6; ++place) {
    auto comma = list.find(',', start);
    auto address = trim(list.substr(start, comma - start));
    if (!address.empty()) out.push_back({address, kFamilies[place]});
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace vx::health
