#include "close_tracker.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
std::atomic<std::uint64_t> unowned{0};
}  // namespace

namespace vx::testkit {
std::uint64_t closes_of_unowned_numbers() { return unowned.load(); }
}  // namespace vx::testkit

// Takes the place of the C library's close for this program.
extern "C" int close(int fd) {
  long rc = ::syscall(SYS_close, fd);
  if (rc != 0 && errno == EBADF && fd >= 0) unowned.fetch_add(1);
  return static_cast<int>(rc);
}
