#pragma once
// Host names as they go on the wire: a name with letters outside ASCII is
// sent in its IDNA (A-label) form, as dig sends it: UTS #46 processing of
// IDNA2008, transitional processing only for a name IDNA2008 refuses. The
// user's own spelling stays what the page shows.
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vx {

// `name` in its wire form: an ASCII name as it stands (addresses, service
// labels and escapes untouched), else its A-label form; an error naming
// `name` when it is no valid international name.
Result<std::string> idna_wire_name(std::string_view name);

// True when `name` has a byte outside ASCII.
bool has_non_ascii(std::string_view name);

}  // namespace vx
