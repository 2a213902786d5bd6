#include "core/resolve.hpp"

#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "core/worker_pool.hpp"

namespace vx {

namespace {

struct Pending {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool abandoned = false;
  Lookup result;
};

WorkerPool& lookup_pool() {
  // Lives until the process ends, like the runtime's own pools.
  static WorkerPool* pool = new WorkerPool(0, kMaxLookupThreads, std::chrono::seconds(10));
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

Lookup resolve_until(const std::string& host, const std::string& service, const addrinfo& hints,
                     std::chrono::steady_clock::time_point deadline) {
  addrinfo numeric = hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  if (Lookup r = lookup_now(host, service, numeric); r.ok()) return r;

  auto p = std::make_shared<Pending>();
  lookup_pool().post([p, host, service, hints] {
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
  std::unique_lock lk(p->mu);
  if (!p->cv.wait_until(lk, deadline, [&] { return p->done; })) {
    p->abandoned = true;
    Lookup late;
    late.timed_out = true;
    return late;
  }
  return std::move(p->result);
}

}  // namespace vx
