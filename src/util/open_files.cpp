#include "util/open_files.hpp"

#include <sys/resource.h>

#include <limits>

namespace vx {

namespace {
std::uint64_t as_count(rlim_t v) {
  return v == RLIM_INFINITY ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(v);
}
}  // namespace

std::uint64_t raise_open_file_limit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 0;
  if (lim.rlim_cur != lim.rlim_max) {
    rlimit raised{lim.rlim_max, lim.rlim_max};
    // Refused (a hard limit above the kernel's nr_open): the soft one stays.
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
  }
  return as_count(lim.rlim_cur);
}

std::uint64_t open_file_limit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 0;
  return as_count(lim.rlim_cur);
}

}  // namespace vx
