#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "util/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = vx::parse_json(text);
  if (!parsed) return 0;
  // Reported duplicates name members that are there (the last one kept); a
  // few are enough, each lookup walks an object's members.
  std::size_t checked = 0;
  for (const auto& d : parsed->duplicate_keys) {
    if (!parsed->value.contains(vx::Json::json_pointer(d))) std::abort();
    if (++checked == 64) break;
  }
  (void)vx::dump_json(parsed->value);
  return 0;
}
