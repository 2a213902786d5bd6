#include "core/resolve.hpp"

#include <strings.h>

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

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
