/*
 * Wipes a buffer with explicit_bzero, skipping a null or empty one.
 */
#include "util/secret.hpp"

#include <string.h>

namespace vx {

void secure_zero(void* p, std::size_t n) {
  if (p && n) ::explicit_bzero(p, n);
}

}  // namespace vx
