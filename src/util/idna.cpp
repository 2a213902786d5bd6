#include "util/idna.hpp"

#include <cstdlib>
#include <memory>

#include <idn2.h>

#include "util/text.hpp"

namespace vx {

namespace {
constexpr std::size_t kMaxTypedName = 1024;
}  // namespace

bool has_non_ascii(std::string_view name) {
  for (unsigned char c : name)
    if (c >= 0x80) return true;
  return false;
}

Result<std::string> idna_wire_name(std::string_view name) {
  if (!has_non_ascii(name)) return std::string(name);
  const std::string text(name);
  auto invalid = [&] {
    return Error{"'" + quoted_prefix(text) + "' is not a valid international domain name"};
  };
  // A NUL would cut the name short where the library reads it; and no name
  // of 253 characters on the wire takes more than four bytes a character
  // typed, so a longer text is refused before the library reads it whole.
  if (text.find('\0') != std::string::npos || text.size() > kMaxTypedName) return invalid();
  char* out = nullptr;
  int rc = idn2_to_ascii_8z(text.c_str(), &out, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  // As dig: a character IDNA2008 leaves ambiguous is read as IDNA2003 reads it.
  if (rc == IDN2_DISALLOWED) rc = idn2_to_ascii_8z(text.c_str(), &out, IDN2_TRANSITIONAL | IDN2_NFC_INPUT);
  std::unique_ptr<char, decltype(&idn2_free)> held(out, &idn2_free);
  if (rc != IDN2_OK || !out) return invalid();
  return std::string(out);
}

}  // namespace vx
