#pragma once
#include <string>
#include <string_view>

namespace vx {
// Standard alphabet with "=" padding.
std::string base64_encode(std::string_view bytes);
// Ignores white space; nullopt-like empty result with ok=false on bad input.
bool base64_decode(std::string_view text, std::string& out);
}  // namespace vx
