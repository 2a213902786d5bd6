#include "util/open_files.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <limits>

namespace vx {

namespace {
std::uint64_t as_count(rlim_t v) {
  return v == RLIM_INFINITY ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(v);
}

// The limit at start, kept once it was raised; read after fork, so plain
// lock-free atomics only.
std::atomic<bool> raised{false};
std::atomic<rlim_t> start_soft{0}, start_hard{0};
static_assert(std::atomic<rlim_t>::is_always_lock_free);
}  // namespace

std::uint64_t raise_open_file_limit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 0;
  if (lim.rlim_cur != lim.rlim_max) {
    rlimit raised_to{lim.rlim_max, lim.rlim_max};
    // Refused (a hard limit above the kernel's nr_open): the soft one stays.
    if (::setrlimit(RLIMIT_NOFILE, &raised_to) == 0) {
      // Only the first raise knows the limit the process was started with.
      if (!raised.load()) {
        start_soft = lim.rlim_cur;
        start_hard = lim.rlim_max;
        raised.store(true, std::memory_order_release);
      }
      lim = raised_to;
    }
  }
  return as_count(lim.rlim_cur);
}

std::uint64_t open_file_limit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 0;
  return as_count(lim.rlim_cur);
}

bool is_resource_error(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

std::size_t descriptor_share(std::size_t wanted) {
  std::error_code ec;
  std::uint64_t open = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec))
    ++open;
  // No descriptor even for the listing: none to share. No listing at all
  // (no /proc): the tool's own bound.
  if (ec && is_resource_error(ec.value())) return 1;
  if (ec) return std::max<std::size_t>(wanted, 1);
  // The listing's own descriptor is counted and gone again.
  open = open > 0 ? open - 1 : 0;
  std::uint64_t limit = open_file_limit();
  std::uint64_t half_free = limit > open ? (limit - open) / 2 : 0;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(half_free, 1, std::max<std::size_t>(wanted, 1)));
}

void restore_start_open_file_limit() noexcept {
  if (!raised.load(std::memory_order_acquire)) return;
  rlimit lim{start_soft.load(std::memory_order_relaxed), start_hard.load(std::memory_order_relaxed)};
  (void)::setrlimit(RLIMIT_NOFILE, &lim);
}

}  // namespace vx
