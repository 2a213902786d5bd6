#pragma once
// Base64 with the standard alphabet and "=" padding (RFC 4648).
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vx {

std::string base64_encode(std::string_view bytes);
// Space, tab, CR and LF are skipped wherever they stand (key files wrap
// their lines); any other character outside the alphabet, padding anywhere
// but at the end, or a last group cut short refuses the text.
Result<std::string> base64_decode(std::string_view text);

}  // namespace vx
