/*
 * Turns a type into a readable name, and ends the process when a second object of one type is
 * registered.
 */
#include "core/registry.hpp"

#include <cstdio>
#include <cstdlib>

#include <cxxabi.h>

namespace vx {

std::string type_display_name(const std::type_info& t) {
  int status = 0;
  char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : t.name();
  // __cxa_demangle allocates with malloc; a null from a failure is fine here.
  std::free(name);
  return out;
}

void StateRegistry::fatal_duplicate(const std::type_info& t) {
  std::fprintf(stderr, "state for type '%s' is already being managed\n", type_display_name(t).c_str());
  std::abort();
}

}  // namespace vx
