#pragma once
// Where the call check reaches out to, an application setting; a test build
// may point it at a test host (util/test_settings.hpp).
#include <string>

namespace vx::vcheck {

struct Settings {
  std::string link_quality_target = "1.1.1.1";  // the public address whose path MTU is measured
};

}  // namespace vx::vcheck
