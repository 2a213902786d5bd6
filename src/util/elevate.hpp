#pragma once
// How commands that need administrator rights run a program as root: pkexec
// by its absolute path, and the program by the path root would find for
// itself in a fixed folder list, never through the user's PATH (pkexec looks
// a bare name up in the caller's PATH).
#include <string>

#include "util/child.hpp"

namespace vx {

inline constexpr const char* kPkexecMissing =
    "pkexec was not found: install polkit (pkexec) to allow changes that need administrator rights";

inline constexpr const char* kPkexecPath = "/usr/bin/pkexec";
// Where root's own programs are looked up.
inline constexpr const char* kRootPath = "/usr/sbin:/usr/bin:/sbin:/bin";

// An application setting of the tools that elevate; tests point it at
// stand-ins.
struct Elevation {
  std::string pkexec = kPkexecPath;
  std::string root_path = kRootPath;

  // The absolute path of `name` in the root folder list, or empty.
  std::string root_program(const std::string& name) const { return find_program_in(name, root_path); }
};

}  // namespace vx
