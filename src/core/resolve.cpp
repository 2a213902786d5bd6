#include "core/resolve.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "core/lookup_loop.hpp"
#include "core/worker_pool.hpp"
#include "util/file_stamp.hpp"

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

// Whether the system reads the hosts file before any other source, as
// glibc does when nsswitch.conf names none.
bool read_hosts_file_first() {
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

using HostsTable = std::unordered_map<std::string, std::vector<std::string>>;

// Each name's addresses, in the file's order.
std::shared_ptr<const HostsTable> read_hosts_file() {
  auto table = std::make_shared<HostsTable>();
  std::ifstream f("/etc/hosts");
  std::string line;
  while (std::getline(f, line)) {
    line.resize(std::min(line.size(), line.find('#')));
    std::istringstream in(line);
    std::string address, name;
    if (!(in >> address)) continue;
    std::vector<std::string> seen;
    while (in >> name) {
      name = lower(std::move(name));
      bool again = false;
      for (const auto& s : seen) again = again || s == name;
      if (again) continue;
      (*table)[name].push_back(address);
      seen.push_back(std::move(name));
    }
  }
  return table;
}

// nsswitch.conf and the hosts file, parsed once and again only when either
// changes: a block-list-sized hosts file costs one parse, not one per lookup.
class SystemHosts {
 public:
  static SystemHosts& get() {
    static SystemHosts* s = new SystemHosts();  // shared by every lookup, never torn down
    return *s;
  }
  // The hosts table when the system reads it first; null otherwise.
  std::shared_ptr<const HostsTable> current() {
    FileStamp nss = stamp_of("/etc/nsswitch.conf"), hosts = stamp_of("/etc/hosts");
    std::lock_guard lk(mu_);
    if (!loaded_ || nss != nss_stamp_) {
      first_ = read_hosts_file_first();
      nss_stamp_ = nss;
    }
    if (!first_) {
      loaded_ = true;
      return nullptr;
    }
    if (!loaded_ || !table_ || hosts != hosts_stamp_) {
      table_ = read_hosts_file();
      hosts_stamp_ = hosts;
    }
    loaded_ = true;
    return table_;
  }

 private:
  std::mutex mu_;
  bool loaded_ = false, first_ = true;
  FileStamp nss_stamp_, hosts_stamp_;
  std::shared_ptr<const HostsTable> table_;
};

// The hosts file's addresses for `host`, in the file's order, each
// converted as a literal. Nothing when the file does not name the host for
// the asked family: the system resolver takes it from there.
std::optional<Lookup> lookup_hosts_file(const std::string& host, const std::string& service,
                                        const addrinfo& hints) {
  if (host.empty() || (hints.ai_flags & AI_CANONNAME)) return std::nullopt;
  auto table = SystemHosts::get().current();
  if (!table) return std::nullopt;
  auto found = table->find(lower(host));
  if (found == table->end()) return std::nullopt;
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

}  // namespace

PendingLookup::~PendingLookup() {
  if (!shared_) return;
  std::lock_guard lk(shared_->mu);
  shared_->abandoned = true;
}

Lookup PendingLookup::wait_until(std::chrono::steady_clock::time_point deadline) {
  if (!shared_) return std::move(ready_);
  std::unique_lock lk(shared_->mu);
  // A lookup given up answers at once: its caller was stopped.
  if (!shared_->cv.wait_until(lk, deadline, [&] { return shared_->done || shared_->abandoned; }) ||
      !shared_->done) {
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
    if (!shared_->done && !shared_->abandoned) {
      shared_->on_done = once;
      LookupLoop::get().at(deadline, [once] { once->fire(); });
      return;
    }
  }
  once->fire();
}

void PendingLookup::give_up() {
  if (!shared_) return;
  std::shared_ptr<Once> on_done;
  {
    std::lock_guard lk(shared_->mu);
    shared_->abandoned = true;
    on_done = std::move(shared_->on_done);
    shared_->cv.notify_all();
  }
  if (on_done) on_done->fire();
}

PendingLookup start_lookup(const std::string& area, const std::string& host, const std::string& service,
                           const addrinfo& hints) {
  addrinfo numeric = hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  // Longer than any name a resolver takes: refused without a thread (or a
  // copy of it).
  if (host.size() > NI_MAXHOST) {
    Lookup r;
    r.rc = EAI_NONAME;
    return PendingLookup(std::move(r));
  }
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
