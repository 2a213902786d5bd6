#pragma once
// The process's budget of descriptors.
#include <cstddef>
#include <cstdint>

namespace vx {

// Raises the soft RLIMIT_NOFILE to the hard limit, so that the desktop's
// default (often 1,024) does not cap every tool at once; called once at
// start, before any thread. The soft limit in force afterwards.
std::uint64_t raise_open_file_limit();

// The soft RLIMIT_NOFILE in force.
std::uint64_t open_file_limit();

// Out of descriptors or kernel memory for one: an errno that says to try
// again with fewer held, not that the attempt itself failed.
bool is_resource_error(int err);

// How many descriptors one tool may hold at once: at most `wanted`, and at
// most half of those the process has free now, so that the tools beside it
// and the window still find one; at least 1.
std::size_t descriptor_share(std::size_t wanted);

// Puts back the limit the process was started with, when it raised it:
// for a child between fork and exec (async-signal-safe), so that programs
// we start (ping, pkexec...) get the budget they would get from the desktop
// and not ours: one that closes every descriptor up to its limit or uses
// select() would pay for ours.
void restore_start_open_file_limit() noexcept;

}  // namespace vx
