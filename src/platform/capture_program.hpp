#pragma once
#include <string>

namespace vx {

// The capture program (the one that holds capture rights): next to our own
// executable (the build tree), or installed in <prefix>/<libexec>/vextorin
// for our <prefix>/bin; never from PATH, since whatever is found there would
// run with or be granted those rights. Empty when it is not there.
std::string capture_program_path();

}  // namespace vx
