#pragma once
// MTR failures as the "mtr://error" payload.
#include <string>

#include "util/json.hpp"

namespace vx {

// {message, needsPrivilege}
Json mtr_error_payload(const std::string& message);

}  // namespace vx
