#pragma once
// Name lookups with a time limit, through the system resolver so the hosts
// file and every configured source still count. getaddrinfo cannot be
// cancelled, so lookups run on a small pool of their own: a hung lookup costs
// its caller no more than the limit and holds one of a few threads until the
// resolver gives up by itself; a lookup whose caller has left before it
// started is dropped.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include <netdb.h>

namespace vx {

struct Lookup {
  std::shared_ptr<addrinfo> list;  // null unless the lookup succeeded
  int rc = 0;                      // getaddrinfo's code
  int sys_errno = 0;               // errno when rc is EAI_SYSTEM
  bool timed_out = false;
  bool ok() const { return list != nullptr; }
};

// Numeric hosts are converted at once; names are looked up until `deadline`.
Lookup resolve_until(const std::string& host, const std::string& service, const addrinfo& hints,
                     std::chrono::steady_clock::time_point deadline);

// Lookup threads at most; further lookups wait in line for one.
constexpr std::size_t kMaxLookupThreads = 16;

}  // namespace vx
