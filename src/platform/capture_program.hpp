#pragma once
#include <string>

namespace vx {

// The capture program (the one that holds capture rights): installed in
// <prefix>/libexec/vextorin beside our <prefix>/bin, or, in the build tree,
// next to our own executable; never from PATH, since whatever is found there
// would run with or be granted those rights. Empty when it is not there.
std::string capture_program_path();

}  // namespace vx
