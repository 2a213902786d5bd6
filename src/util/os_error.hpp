#pragma once
#include <string>

namespace vx {
// "<system message> (os error <n>)", the form every command uses for errno.
std::string os_error_text(int err);
}  // namespace vx
