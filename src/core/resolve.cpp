#include "core/resolve.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/lookup_loop.hpp"
#include "core/worker_pool.hpp"
#include "util/fd.hpp"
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

// A whole system file; empty with `err` set when it cannot be read. Read
// on a pool thread, never the loop's: a FIFO in its place waits for its
// writer there, and only what needs the file waits with it.
std::string read_whole(const char* path, int& err) {
  err = 0;
  UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd) {
    err = errno;
    return {};
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The words of one line, up to a '#'.
template <class Fn>
void words(std::string_view line, Fn fn) {
  line = line.substr(0, line.find('#'));
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    std::size_t j = i;
    while (j < line.size() && !blank(line[j])) ++j;
    if (j > i && !fn(line.substr(i, j - i))) return;
    i = j;
  }
}

template <class Fn>
void lines(std::string_view text, Fn fn) {
  while (!text.empty()) {
    std::size_t end = std::min(text.size(), text.find('\n'));
    fn(text.substr(0, end));
    text.remove_prefix(std::min(text.size(), end + 1));
  }
}

// Whether the system reads the hosts file before any other source, as
// glibc does when nsswitch.conf names none.
bool hosts_first(std::string_view nsswitch) {
  bool first = true, found = false;
  lines(nsswitch, [&](std::string_view line) {
    if (found) return;
    int n = 0;
    words(line, [&](std::string_view w) {
      if (n++ == 0) {
        if (w != "hosts:") return false;
        found = true;
        first = false;
        return true;
      }
      first = w == "files";
      return false;
    });
  });
  return first;
}

// Name servers and search domains as glibc reads them: every nameserver
// line, and the last search or domain line.
void parse_resolv(std::string_view text, SystemFiles& out) {
  lines(text, [&](std::string_view line) {
    if (!line.empty() && line[0] == ';') return;
    std::string_view key;
    std::vector<std::string> rest;
    words(line, [&](std::string_view w) {
      if (key.empty())
        key = w;
      else
        rest.emplace_back(w);
      return true;
    });
    if (key == "nameserver" && !rest.empty()) out.servers.push_back(rest.front());
    if (key == "search") out.search = std::move(rest);
    if (key == "domain" && !rest.empty()) out.search = {rest.front()};
  });
}

// Each file's version, as the system files were read at.
struct Stamps {
  FileStamp hosts, resolv, nsswitch;
  bool operator==(const Stamps&) const = default;
};

Stamps stamps_now() {
  return {stamp_of("/etc/hosts"), stamp_of("/etc/resolv.conf"), stamp_of("/etc/nsswitch.conf")};
}

// The system files, parsed once per change off the loop and shared by every
// caller (the loop's thread only).
class SystemFilesCache {
 public:
  static SystemFilesCache& get() {
    static SystemFilesCache* c = new SystemFilesCache();  // never torn down
    return *c;
  }

  // The loop's thread only.
  void with(std::function<void(std::shared_ptr<const SystemFiles>)> fn) {
    if (!parsing_) {
      Stamps now = stamps_now();
      {
        std::lock_guard lk(mu_);
        if (files_ && now == stamps_) return fn(files_);
      }
      parse(now);
    }
    waiting_.push_back(std::move(fn));
  }

  // The files parsed last when none has changed since, else null; from any thread.
  std::shared_ptr<const SystemFiles> fresh() {
    Stamps now = stamps_now();
    std::lock_guard lk(mu_);
    return files_ && now == stamps_ ? files_ : nullptr;
  }

 private:
  void parse(Stamps stamps) {
    parsing_ = true;
    lookup_pool().post("system files", [this, stamps] {
      auto files = read_system_files("/etc/hosts", "/etc/resolv.conf", "/etc/nsswitch.conf");
      LookupLoop::get().post([this, stamps, files] {
        parsing_ = false;
        {
          // A change during the parse is seen by the next caller.
          std::lock_guard lk(mu_);
          files_ = files;
          stamps_ = stamps;
        }
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& fn : waiting) fn(files);
      });
    });
  }

  std::mutex mu_;
  Stamps stamps_;
  std::shared_ptr<const SystemFiles> files_;
  // The loop's thread only.
  bool parsing_ = false;
  std::vector<std::function<void(std::shared_ptr<const SystemFiles>)>> waiting_;
};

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

// Ends the lookup `p` with `r`.
void complete(const std::shared_ptr<PendingLookup::Shared>& p, Lookup r);
// Ends the lookup `p` with the system resolver's answer, on a lookup thread of `area`.
void resolve_on_pool(const std::shared_ptr<PendingLookup::Shared>& p, const std::string& area,
                     const std::string& host, const std::string& service, const addrinfo& hints);

}  // namespace

namespace {

void complete(const std::shared_ptr<PendingLookup::Shared>& p, Lookup r) {
  std::shared_ptr<Once> on_done;
  {
    std::lock_guard lk(p->mu);
    p->result = std::move(r);
    p->done = true;
    on_done = std::move(p->on_done);
    p->cv.notify_all();
  }
  if (on_done) on_done->fire();
}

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

void parse_hosts_text(std::string_view text, std::unordered_map<std::string, std::vector<std::string>>& out) {
  std::vector<std::string> seen;
  lines(text, [&](std::string_view line) {
    std::string_view address;
    seen.clear();
    words(line, [&](std::string_view w) {
      if (address.empty()) {
        address = w;
        return true;
      }
      std::string name = lower(std::string(w));
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) return true;
      out[name].emplace_back(address);
      seen.push_back(std::move(name));
      return true;
    });
  });
}

std::shared_ptr<const SystemFiles> read_system_files(const char* hosts, const char* resolv,
                                                     const char* nsswitch) {
  auto files = std::make_shared<SystemFiles>();
  int err = 0;
  parse_hosts_text(read_whole(hosts, err), files->hosts);
  files->hosts_first = hosts_first(read_whole(nsswitch, err));
  std::string conf = read_whole(resolv, err);
  files->resolv_errno = err;
  if (err == 0) parse_resolv(conf, *files);
  return files;
}

void with_system_files(std::function<void(std::shared_ptr<const SystemFiles>)> fn) {
  SystemFilesCache::get().with(std::move(fn));
}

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

  // Names the hosts file gives never wait behind names the resolver is
  // stuck on, and the file is parsed once for every caller, off the loop.
  if (auto files = SystemFilesCache::get().fresh()) {
    if (auto r = lookup_hosts_file(*files, host, service, hints)) return PendingLookup(std::move(*r));
    auto p = std::make_shared<PendingLookup::Shared>();
    resolve_on_pool(p, area, host, service, hints);
    return PendingLookup(std::move(p));
  }
  auto p = std::make_shared<PendingLookup::Shared>();
  auto go = [p, area, host, service, hints] {
    with_system_files([p, area, host, service, hints](std::shared_ptr<const SystemFiles> files) {
      {
        std::lock_guard lk(p->mu);
        if (p->abandoned) return;
      }
      if (auto r = lookup_hosts_file(*files, host, service, hints)) return complete(p, std::move(*r));
      resolve_on_pool(p, area, host, service, hints);
    });
  };
  if (LookupLoop::get().on_loop())
    go();
  else
    LookupLoop::get().post(std::move(go));
  return PendingLookup(std::move(p));
}

Lookup resolve_until(const std::string& area, const std::string& host, const std::string& service,
                     const addrinfo& hints, std::chrono::steady_clock::time_point deadline) {
  return start_lookup(area, host, service, hints).wait_until(deadline);
}

}  // namespace vx
