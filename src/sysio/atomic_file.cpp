/*
 * Hands the path and bytes to save_file_atomically and returns its result unchanged.
 */
#include "sysio/atomic_file.hpp"

#include "util/atomic_save.hpp"

namespace vx {

Result<void> replace_file_contents(const std::string& chosen, std::string_view bytes) {
  return save_file_atomically(chosen, bytes);
}

}  // namespace vx
