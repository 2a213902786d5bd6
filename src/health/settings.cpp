/*
 * Turns a comma-separated list into anchors, taking the family from the place alone; the address
 * text is never examined, so a misplaced address is mislabelled.
 */
#include "health/settings.hpp"

#include "util/text.hpp"

namespace vx::health {

std::vector<Anchor> anchors_from_list(const std::string& list) {
  static const char* const kFamilies[6] = {"ipv4", "ipv4", "ipv4", "ipv6", "ipv6", "ipv6"};
  std::vector<Anchor> out;
  auto places = split_trimmed(list, ',');
  for (std::size_t place = 0; place < places.size() && place < 6; ++place)
    if (!places[place].empty()) out.push_back({places[place], kFamilies[place]});
  return out;
}

}  // namespace vx::health
