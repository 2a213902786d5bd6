#include "core/resolve.hpp"

#include <strings.h>

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "core/worker_pool.hpp"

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

// Fires callbacks at their time, on one thread of its own, for lookups
// whose answer is later than their deadline.
class LookupTimer {
 public:
  static LookupTimer& get() {
    // Lives until the process ends, like the lookup pool.
    static LookupTimer* timer = new LookupTimer();
    return *timer;
  }
  void at(std::chrono::steady_clock::time_point when, std::shared_ptr<Once> once) {
    std::lock_guard lk(mu_);
    due_.emplace(when, std::move(once));
    if (!started_) {
      started_ = true;
      std::thread([this] { loop(); }).detach();
    }
    cv_.notify_one();
  }

 private:
  void loop() {
    std::unique_lock lk(mu_);
    for (;;) {
      if (due_.empty()) {
        cv_.wait(lk);
        continue;
      }
      auto first = due_.begin();
      if (std::chrono::steady_clock::now() < first->first) {
        cv_.wait_until(lk, first->first);
        continue;
      }
      auto once = std::move(first->second);
      due_.erase(first);
      lk.unlock();
      once->fire();
      lk.lock();
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::multimap<std::chrono::steady_clock::time_point, std::shared_ptr<Once>> due_;
  bool started_ = false;
};

}  // namespace

struct PendingLookup::Shared {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool abandoned = false;
  Lookup result;
  std::shared_ptr<Once> on_done;  // when_done's callback, if any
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

// Whether the system reads the hosts file before any other source, as
// glibc does when nsswitch.conf names none.
bool hosts_file_first() {
  std::ifstream f("/etc/nsswitch.conf");
  if (!f) return true;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key, first;
    in >> key >> first;
    if (key == "hosts:") return first == "files";
  }
  return true;
}

// The hosts file's addresses for `host`, in the file's order, each
// converted as a literal. Nothing when the file does not name the host for
// the asked family: the system resolver takes it from there.
std::optional<Lookup> lookup_hosts_file(const std::string& host, const std::string& service,
                                        const addrinfo& hints) {
  if (host.empty() || (hints.ai_flags & AI_CANONNAME) || !hosts_file_first()) return std::nullopt;
  std::ifstream f("/etc/hosts");
  std::vector<std::string> addresses;
  std::string line;
  while (std::getline(f, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream in(line);
    std::string address, name;
    if (!(in >> address)) continue;
    while (in >> name)
      if (::strcasecmp(name.c_str(), host.c_str()) == 0) {
        addresses.push_back(address);
        break;
      }
  }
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

void PendingLookup::when_done(std::chrono::steady_clock::time_point deadline, std::function<void()> fn) {
  if (!shared_) {
    fn();
    return;
  }
  auto once = std::make_shared<Once>(std::move(fn));
  {
    std::lock_guard lk(shared_->mu);
    if (!shared_->done) {
      shared_->on_done = once;
      LookupTimer::get().at(deadline, once);
      return;
    }
  }
  once->fire();
}

PendingLookup start_lookup(const std::string& area, const std::string& host, const std::string& service,
                           const addrinfo& hints) {
  addrinfo numeric = hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  if (Lookup r = lookup_now(host, service, numeric); r.ok()) return PendingLookup(std::move(r));
  // Names the hosts file gives never wait behind names the resolver is stuck on.
  if (auto r = lookup_hosts_file(host, service, hints)) return PendingLookup(std::move(*r));

  auto p = std::make_shared<PendingLookup::Shared>();
  lookup_pool().post(area, [p, host, service, hints] {
    {
      std::lock_guard lk(p->mu);
      if (p->abandoned) return;
    }
    Lookup r = lookup_now(host, service, hints);
    std::shared_ptr<Once> on_done;
    {
      std::lock_guard lk(p->mu);
      p->result = std::move(r);
      p->done = true;
      on_done = std::move(p->on_done);
      p->cv.notify_all();
    }
    if (on_done) on_done->fire();
  });
  return PendingLookup(std::move(p));
}

Lookup resolve_until(const std::string& area, const std::string& host, const std::string& service,
                     const addrinfo& hints, std::chrono::steady_clock::time_point deadline) {
  return start_lookup(area, host, service, hints).wait_until(deadline);
}

}  // namespace vx
