#include "window_fit.hpp"

#include <algorithm>

namespace vx::shell {

FirstSize fit_first_size(Size wanted, Size minimum, Size work_area, Size decorations) {
  auto fit = [](int want, int area, int decoration) {
    if (area <= 0) return want;
    return std::clamp(area - std::max(decoration, 0), 1, std::max(want, 1));
  };
  Size size{fit(wanted.width, work_area.width, decorations.width),
            fit(wanted.height, work_area.height, decorations.height)};
  return {size, {std::min(minimum.width, size.width), std::min(minimum.height, size.height)}};
}

}  // namespace vx::shell
