#pragma once
#include <string>
#include <string_view>

namespace vx {
// White space removed from both ends (Unicode white space of the ASCII range
// and the common multi-byte spaces are both trimmed).
std::string trim(std::string_view s);
std::string to_lower_ascii(std::string_view s);
}  // namespace vx
