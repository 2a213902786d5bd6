#include "core/resolve.hpp"

#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "core/worker_pool.hpp"

namespace vx {

struct PendingLookup::Shared {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool abandoned = false;
  Lookup result;
};

namespace {

WorkerPool& lookup_pool() {
  // Lives until the process ends, like the runtime's own pools. The family
  // cap is each area's share.
  static WorkerPool* pool =
      new WorkerPool(0, kMaxLookupThreads, std::chrono::seconds(10), kLookupThreadsPerArea);
  return *pool;
}

Lookup lookup_now(const std::string& host, const std::string& service, const addrinfo& hints) {
  Lookup r;
  addrinfo* list = nullptr;
  r.rc = ::getaddrinfo(host.c_str(), service.empty() ? nullptr : service.c_str(), &hints, &list);
  if (r.rc == EAI_SYSTEM) r.sys_errno = errno;
  if (r.rc == 0 && list) r.list.reset(list, ::freeaddrinfo);
  if (r.rc == 0 && !list) r.rc = EAI_NONAME;
  return r;
}

}  // namespace

PendingLookup::~PendingLookup() {
  if (!shared_) return;
  std::lock_guard lk(shared_->mu);
  shared_->abandoned = true;
}

Lookup PendingLookup::wait_until(std::chrono::steady_clock::time_point deadline) {
  if (!shared_) return std::move(ready_);
  std::unique_lock lk(shared_->mu);
  if (!shared_->cv.wait_until(lk, deadline, [&] { return shared_->done; })) {
    shared_->abandoned = true;
    Lookup late;
    late.timed_out = true;
    return late;
  }
  return std::move(shared_->result);
}

PendingLookup start_lookup(const std::string& area, const std::string& host, const std::string& service,
                           const addrinfo& hints) {
  addrinfo numeric = hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  if (Lookup r = lookup_now(host, service, numeric); r.ok()) return PendingLookup(std::move(r));

  auto p = std::make_shared<PendingLookup::Shared>();
  lookup_pool().post(area, [p, host, service, hints] {
    {
      std::lock_guard lk(p->mu);
      if (p->abandoned) return;
    }
    Lookup r = lookup_now(host, service, hints);
    std::lock_guard lk(p->mu);
    p->result = std::move(r);
    p->done = true;
    p->cv.notify_all();
  });
  return PendingLookup(std::move(p));
}

Lookup resolve_until(const std::string& area, const std::string& host, const std::string& service,
                     const addrinfo& hints, std::chrono::steady_clock::time_point deadline) {
  return start_lookup(area, host, service, hints).wait_until(deadline);
}

}  // namespace vx
