// Request paths come from the page: normalizing, typing and policy
// extension must hold for any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/resolve.hpp"
#include "util/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string p = vx::assets::normalize_request_path(in);
  // Always valid UTF-8, whatever the page sent.
  if (!vx::is_valid_utf8(p)) __builtin_trap();
  (void)vx::assets::candidate_keys(p);
  (void)vx::assets::mime_type_for(in, in);
  (void)vx::assets::extend_script_src(in, {"'sha256-x'"});
  return 0;
}
