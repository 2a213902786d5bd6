#include "core/resolve.hpp"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/lookup_loop.hpp"
#include "core/worker_pool.hpp"
#include "util/idna.hpp"

namespace vx {

namespace {

// A callback that runs at most once, whichever of its callers comes first.
class Once {
 public:
  explicit Once(std::function<void()> fn) : fn_(std::move(fn)) {}
  void fire() {
    std::function<void()> fn;
    {
      std::lock_guard lk(mu_);
      fn.swap(fn_);
    }
    if (fn) fn();
  }

 private:
  std::mutex mu_;
  std::function<void()> fn_;
};

}  // namespace

struct PendingLookup::Shared {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool abandoned = false;
  Lookup result;
  std::shared_ptr<Once> on_done;  // when_done's callback, if any
  LookupLoop::TimerId timer = 0;  // when_done's deadline, until the answer
  SystemFilesCache::WaitId files_wait = 0;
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

std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The hosts file's addresses for `host`, in the file's order, each
// converted as a literal. Nothing when the file does not name the host for
// the asked family: the system resolver takes it from there.
std::optional<Lookup> lookup_hosts_file(const SystemFiles& files, const std::string& host,
                                        const std::string& service, const addrinfo& hints) {
  if (host.empty() || (hints.ai_flags & AI_CANONNAME) || !files.hosts_first) return std::nullopt;
  auto found = files.hosts.find(lower(host));
  if (found == files.hosts.end()) return std::nullopt;
  const std::vector<std::string>& addresses = found->second;
  addrinfo numeric = hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  // One list from several getaddrinfo calls: each part is freed by itself.
  struct Part {
    addrinfo* head;
    addrinfo* tail;
  };
  std::vector<Part> parts;
  for (const auto& a : addresses) {
    addrinfo* list = nullptr;
    if (::getaddrinfo(a.c_str(), service.empty() ? nullptr : service.c_str(), &numeric, &list) != 0 || !list)
      continue;
    addrinfo* tail = list;
    while (tail->ai_next) tail = tail->ai_next;
    if (!parts.empty()) parts.back().tail->ai_next = list;
    parts.push_back({list, tail});
  }
  if (parts.empty()) return std::nullopt;
  Lookup r;
  r.list = std::shared_ptr<addrinfo>(parts.front().head, [parts](addrinfo*) {
    for (const auto& p : parts) {
      p.tail->ai_next = nullptr;
      ::freeaddrinfo(p.head);
    }
  });
  return r;
}

// How long a lookup waits for the system files at most when its caller
// sets no limit of its own first; a caller that leaves takes its place in
// the line with it.
constexpr std::chrono::seconds kFilesWait{30};

// Ends the lookup `p` with `r`.
void complete(const std::shared_ptr<PendingLookup::Shared>& p, Lookup r) {
  std::shared_ptr<Once> on_done;
  LookupLoop::TimerId timer = 0;
  {
    std::lock_guard lk(p->mu);
    p->result = std::move(r);
    p->done = true;
    on_done = std::move(p->on_done);
    timer = std::exchange(p->timer, 0);
    p->cv.notify_all();
  }
  if (timer) LookupLoop::get().cancel(timer);
  if (on_done) on_done->fire();
}

// Marks `p` given up: it leaves the system files' line, and its timer goes.
// Returns when_done's callback, to be fired outside the lock.
std::shared_ptr<Once> abandon(PendingLookup::Shared& p) {
  std::shared_ptr<Once> on_done;
  LookupLoop::TimerId timer = 0;
  SystemFilesCache::WaitId wait = 0;
  {
    std::lock_guard lk(p.mu);
    p.abandoned = true;
    on_done = std::move(p.on_done);
    timer = std::exchange(p.timer, 0);
    wait = std::exchange(p.files_wait, 0);
    p.cv.notify_all();
  }
  if (timer) LookupLoop::get().cancel(timer);
  if (wait) SystemFilesCache::get().leave(wait);
  return on_done;
}

// Ends the lookup `p` with the system resolver's answer, on a lookup thread of `area`.
void resolve_on_pool(const std::shared_ptr<PendingLookup::Shared>& p, const std::string& area,
                     const std::string& host, const std::string& service, const addrinfo& hints) {
  lookup_pool().post(area, [p, host, service, hints] {
    {
      std::lock_guard lk(p->mu);
      if (p->abandoned) return;
    }
    complete(p, lookup_now(host, service, hints));
  });
}

}  // namespace

PendingLookup::~PendingLookup() {
  if (shared_) abandon(*shared_);
}

Lookup PendingLookup::wait_until(std::chrono::steady_clock::time_point deadline) {
  if (!shared_) return std::move(ready_);
  {
    std::unique_lock lk(shared_->mu);
    // A lookup given up answers at once: its caller was stopped.
    if (shared_->cv.wait_until(lk, deadline, [&] { return shared_->done || shared_->abandoned; }) &&
        shared_->done)
      return std::move(shared_->result);
  }
  if (auto on_done = abandon(*shared_)) on_done->fire();
  Lookup late;
  late.timed_out = true;
  return late;
}

void PendingLookup::when_done(std::chrono::steady_clock::time_point deadline, std::function<void()> fn) {
  if (!shared_) {
    fn();
    return;
  }
  auto once = std::make_shared<Once>(std::move(fn));
  {
    std::lock_guard lk(shared_->mu);
    if (!shared_->done && !shared_->abandoned) {
      shared_->on_done = once;
      // Cancelled by the answer: a finished lookup leaves no timer behind.
      shared_->timer = LookupLoop::get().at(deadline, [once] { once->fire(); });
      return;
    }
  }
  once->fire();
}

void PendingLookup::give_up() {
  if (!shared_) return;
  if (auto on_done = abandon(*shared_)) on_done->fire();
}

PendingLookup start_lookup(const std::string& area, const std::string& typed, const std::string& service,
                           const addrinfo& hints) {
  // Longer than any name a resolver takes: refused without a thread (or a
  // copy of it).
  if (typed.size() > NI_MAXHOST) {
    Lookup r;
    r.rc = EAI_NONAME;
    return PendingLookup(std::move(r));
  }
  // Every lookup asks for the name's wire form: the resolver and the hosts
  // file know international names only so.
  auto wire = idna_wire_name(typed);
  if (!wire) {
    Lookup r;
    r.rc = EAI_IDN_ENCODE;
    return PendingLookup(std::move(r));
  }
  const std::string& host = *wire;
  addrinfo numeric = hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  if (Lookup r = lookup_now(host, service, numeric); r.ok()) return PendingLookup(std::move(r));

  // Names the hosts file gives never wait behind names the resolver is
  // stuck on, and the file is looked at and parsed once for every caller,
  // off the loop and off the caller's thread.
  auto p = std::make_shared<PendingLookup::Shared>();
  auto id =
      SystemFilesCache::get().with(std::chrono::steady_clock::now() + kFilesWait,
                                   [p, area, host, service, hints](std::shared_ptr<const SystemFiles> files) {
                                     {
                                       std::lock_guard lk(p->mu);
                                       if (p->abandoned) return;
                                       p->files_wait = 0;
                                     }
                                     if (files)
                                       if (auto r = lookup_hosts_file(*files, host, service, hints))
                                         return complete(p, std::move(*r));
                                     // Files not read in time: the system resolver reads them itself,
                                     // within the caller's limit.
                                     resolve_on_pool(p, area, host, service, hints);
                                   });
  if (id) {
    std::lock_guard lk(p->mu);
    p->files_wait = id;
  }
  return PendingLookup(std::move(p));
}

Lookup resolve_until(const std::string& area, const std::string& host, const std::string& service,
                     const addrinfo& hints, std::chrono::steady_clock::time_point deadline) {
  return start_lookup(area, host, service, hints).wait_until(deadline);
}

}  // namespace vx
