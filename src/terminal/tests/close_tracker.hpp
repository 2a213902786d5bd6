#pragma once
// Counts closes of a number that was not open (EBADF) in this test program:
// a descriptor closed twice, or by someone who no longer owned it. Every
// close of the program and of the libraries it loads goes through here.
#include <cstdint>

namespace vx::testkit {

std::uint64_t closes_of_unowned_numbers();

}  // namespace vx::testkit
