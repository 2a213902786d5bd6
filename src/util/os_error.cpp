#include "util/os_error.hpp"

#include <cstring>

namespace vx {
// Plain string building: the capture program links this without fmt.
std::string os_error_text(int err) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  const char* msg = strerror_r(err, buf, sizeof buf);
  return std::string(msg) + " (os error " + std::to_string(err) + ")";
}
}  // namespace vx
