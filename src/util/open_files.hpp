#pragma once
// The process's budget of descriptors.
#include <cstdint>

namespace vx {

// Raises the soft RLIMIT_NOFILE to the hard limit, so that the desktop's
// default (often 1,024) does not cap every tool at once; called once at
// start. The soft limit in force afterwards.
std::uint64_t raise_open_file_limit();

// The soft RLIMIT_NOFILE in force.
std::uint64_t open_file_limit();

}  // namespace vx
