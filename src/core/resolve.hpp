#pragma once
// Name lookups with a time limit, through the system resolver so the hosts
// file and every configured source still count. getaddrinfo cannot be
// cancelled (getaddrinfo_a's cancel, too, leaves a lookup that has started
// running), so lookups run on a small pool of their own: a hung lookup costs
// its caller no more than the limit and holds one thread until the resolver
// gives up by itself. Each area (the tool asking) has its own share of those
// threads, so names one tool cannot resolve never hold up another tool's
// lookups; a lookup whose caller has left before it started is dropped.
// Names the hosts file gives are answered from it, without a lookup thread,
// wherever the system reads that file first.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <netdb.h>

#include "core/system_files.hpp"

namespace vx {

struct Lookup {
  std::shared_ptr<addrinfo> list;  // null unless the lookup succeeded
  int rc = 0;                      // getaddrinfo's code
  int sys_errno = 0;               // errno when rc is EAI_SYSTEM
  bool timed_out = false;
  bool ok() const { return list != nullptr; }
};

// A lookup under way; dropping it gives the lookup up.
class PendingLookup {
 public:
  struct Shared;
  explicit PendingLookup(Lookup ready) : ready_(std::move(ready)) {}
  explicit PendingLookup(std::shared_ptr<Shared> s) : shared_(std::move(s)) {}
  PendingLookup(PendingLookup&&) = default;
  PendingLookup& operator=(PendingLookup&&) = default;
  ~PendingLookup();
  // The answer, or timed_out once `deadline` has passed without one.
  Lookup wait_until(std::chrono::steady_clock::time_point deadline);
  // Calls `fn` once, when the answer is in or `deadline` has passed,
  // whichever comes first: at once when the answer is already in, else on a
  // lookup thread or the lookups' timer thread. `fn` must not block; the
  // answer is then read with wait_until. Lets a task start only when its
  // lookup is over, instead of holding a task thread while it waits.
  void when_done(std::chrono::steady_clock::time_point deadline, std::function<void()> fn);
  // Gives the lookup up now (its caller was stopped): when_done's callback
  // runs at once, and wait_until answers timed_out unless the answer is in.
  void give_up();

 private:
  std::shared_ptr<Shared> shared_;
  Lookup ready_;
};

// Starts a lookup for `area` (the asking tool's name); numeric hosts are
// converted at once.
PendingLookup start_lookup(const std::string& area, const std::string& host, const std::string& service,
                           const addrinfo& hints);

// Looks up until `deadline`.
Lookup resolve_until(const std::string& area, const std::string& host, const std::string& service,
                     const addrinfo& hints, std::chrono::steady_clock::time_point deadline);

// Lookup threads of one area at most; its further lookups wait in its own line.
constexpr std::size_t kLookupThreadsPerArea = 8;
// Lookup threads of all areas together.
constexpr std::size_t kMaxLookupThreads = 64;

}  // namespace vx
