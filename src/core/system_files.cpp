#include "core/system_files.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "core/lookup_loop.hpp"
#include "core/worker_pool.hpp"
#include "util/fd.hpp"

namespace vx {

namespace {

std::string lower(std::string_view w) {
  std::string s(w);
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A whole file; empty with `err` set when it cannot be read. Blocks as long
// as the file does (a FIFO waits for its writer): never on the loop.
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

// The number after "name:" as the C library reads it (atoi: leading digits,
// none is 0), bounded by `max`.
bool option_number(std::string_view word, std::string_view name, int max, int& out) {
  if (word.size() <= name.size() || word.substr(0, name.size()) != name || word[name.size()] != ':')
    return false;
  std::string_view digits = word.substr(name.size() + 1);
  int n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec == std::errc::result_out_of_range) n = max;
  if (ec == std::errc::invalid_argument || n < 0) n = 0;
  out = std::min(n, max);
  return true;
}

// A name server address the C library takes: IPv4 dotted (inet_aton's
// forms are rare enough to leave) or IPv6, with an optional zone.
bool server_address(std::string_view w) {
  std::string text(w.substr(0, w.find('%')));
  unsigned char bytes[16];
  return ::inet_pton(AF_INET, text.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, text.c_str(), bytes) == 1;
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
      std::string name = lower(w);
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) return true;
      out[name].emplace_back(address);
      seen.push_back(std::move(name));
      return true;
    });
  });
}

// As the C library's resolver reads the file: the first three name servers
// it can parse, the last search or domain line, and the options, later
// ones overriding earlier ones.
void parse_resolv_text(std::string_view text, SystemFiles& out) {
  constexpr std::size_t kMaxServers = 3;
  lines(text, [&](std::string_view line) {
    if (!line.empty() && line[0] == ';') return;
    std::string_view key;
    std::vector<std::string_view> rest;
    words(line, [&](std::string_view w) {
      if (key.empty())
        key = w;
      else
        rest.push_back(w);
      return true;
    });
    if (key == "nameserver" && !rest.empty() && out.servers.size() < kMaxServers &&
        server_address(rest.front()))
      out.servers.emplace_back(rest.front().substr(0, rest.front().find('%')));
    if (key == "search") out.search.assign(rest.begin(), rest.end());
    if (key == "domain" && !rest.empty()) out.search = {std::string(rest.front())};
    if (key == "options") {
      ResolverOptions& o = out.options;
      for (auto w : rest) {
        if (option_number(w, "ndots", 15, o.ndots) || option_number(w, "timeout", 30, o.timeout)) continue;
        if (option_number(w, "attempts", 5, o.attempts)) {
          // No attempt at all would ask nothing; the library then fails at once.
          o.attempts = std::max(o.attempts, 1);
          continue;
        }
        if (w == "rotate") o.rotate = true;
        if (w == "single-request" || w == "single-request-reopen") o.single_request = true;
        if (w == "no-tld-query") o.no_tld_query = true;
      }
    }
  });
}

// Whether the system reads the hosts file before any other source, as
// glibc does when nsswitch.conf names none.
bool hosts_file_first(std::string_view nsswitch) {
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

std::shared_ptr<const SystemFiles> read_system_files(const char* hosts, const char* resolv,
                                                     const char* nsswitch) {
  auto files = std::make_shared<SystemFiles>();
  int err = 0;
  parse_hosts_text(read_whole(hosts, err), files->hosts);
  files->hosts_first = hosts_file_first(read_whole(nsswitch, err));
  std::string conf = read_whole(resolv, err);
  files->resolv_errno = err;
  if (err == 0) parse_resolv_text(conf, *files);
  return files;
}

struct SystemFilesCache::Waiter {
  Deliver fn;
  std::uint64_t look = 0;  // the look that answers it: one started after it came
  LookupLoop::TimerId timer = 0;
};

SystemFilesCache& SystemFilesCache::get() {
  static SystemFilesCache* cache = new SystemFilesCache(
      "/etc/hosts", "/etc/resolv.conf", "/etc/nsswitch.conf", [](std::function<void()> job) {
        // Looks and reads of their own pool: one that never ends (a hung
        // mount, a FIFO) holds none of the lookups' threads, nor the loop.
        // Lives until the process ends.
        static WorkerPool* pool = new WorkerPool(0, 8, std::chrono::seconds(10));
        pool->post(std::move(job));
      });
  return *cache;
}

SystemFilesCache::SystemFilesCache(std::string hosts, std::string resolv, std::string nsswitch,
                                   std::function<void(std::function<void()>)> read_on, Stamper stamp)
    : hosts_(std::move(hosts)),
      resolv_(std::move(resolv)),
      nsswitch_(std::move(nsswitch)),
      read_on_(std::move(read_on)),
      stamp_(stamp) {}

SystemFilesCache::Stamps SystemFilesCache::stamps_now() const {
  return {stamp_(hosts_.c_str()), stamp_(resolv_.c_str()), stamp_(nsswitch_.c_str())};
}

SystemFilesCache::WaitId SystemFilesCache::with(Clock::time_point deadline, Deliver fn) {
  LookupLoop* loop = nullptr;
  try {
    loop = &LookupLoop::get();
  } catch (const std::exception&) {
    // No loop to wait on (no descriptors left for it): the caller goes on
    // without the files, as when they are not read in time.
  }
  WaitId id = 0;
  bool look = false;
  std::uint64_t seq = 0;
  if (loop) {
    std::lock_guard lk(mu_);
    if (waiting_.size() < kMaxWaiting) {
      id = next_id_++;
      if (looking_) {
        look_again_ = true;
      } else {
        looking_ = look = true;
        ++looks_;
      }
      seq = looks_ + (look ? 0 : 1);
      waiting_.emplace(id, std::make_shared<Waiter>(Waiter{std::move(fn), seq}));
    }
  }
  if (id == 0) {
    fn(nullptr);
    return 0;
  }
  // Armed outside the lock; a delivery before this is in finds no timer to cancel.
  auto timer = loop->at(deadline, [this, id] {
    if (auto w = take(id)) w->fn(nullptr);
  });
  bool gone = false;
  {
    std::lock_guard lk(mu_);
    auto it = waiting_.find(id);
    if (it != waiting_.end())
      it->second->timer = timer;
    else
      gone = true;
  }
  if (gone) loop->cancel(timer);
  if (look) start_look(seq);
  return id;
}

std::shared_ptr<SystemFilesCache::Waiter> SystemFilesCache::take(WaitId id) {
  std::lock_guard lk(mu_);
  auto it = waiting_.find(id);
  if (it == waiting_.end()) return nullptr;
  auto w = std::move(it->second);
  waiting_.erase(it);
  return w;
}

void SystemFilesCache::leave(WaitId id) {
  auto w = take(id);
  if (w && w->timer) LookupLoop::get().cancel(w->timer);
}

namespace {

// Hands `ready` their files on the loop, their timers dropped.
template <class Waiters>
void deliver(Waiters ready, std::shared_ptr<const SystemFiles> files) {
  if (ready.empty()) return;
  for (auto& w : ready)
    if (w->timer) LookupLoop::get().cancel(w->timer);
  LookupLoop::get().post([ready = std::move(ready), files = std::move(files)] {
    for (const auto& w : ready) w->fn(files);
  });
}

}  // namespace

void SystemFilesCache::start_look(std::uint64_t seq) {
  read_on_([this, seq] {
    // stat() may hang with its mount: here it holds this pool thread only.
    Stamps now = stamps_now();
    std::vector<std::shared_ptr<Waiter>> ready;
    std::shared_ptr<const SystemFiles> files;
    bool read = false, again = false;
    std::uint64_t generation = 0, next = 0;
    {
      std::lock_guard lk(mu_);
      if (files_ && now == stamps_) {
        // Unchanged since the last parse: every caller that came before
        // this look began has its answer.
        files = files_;
        for (auto it = waiting_.begin(); it != waiting_.end();) {
          if (it->second->look <= seq) {
            ready.push_back(std::move(it->second));
            it = waiting_.erase(it);
          } else {
            ++it;
          }
        }
      } else if (!reading_ || !(reading_stamps_ == now)) {
        // A newer version than the read under way (if any): read afresh;
        // the old read's outcome is dropped whenever it ends.
        reading_ = read = true;
        reading_stamps_ = now;
        generation = ++generation_;
      }
      again = std::exchange(look_again_, false);
      looking_ = again;
      if (again) next = ++looks_;
    }
    deliver(std::move(ready), std::move(files));
    if (read) start_read(now, generation);
    if (again) start_look(next);
  });
}

void SystemFilesCache::start_read(Stamps stamps, std::uint64_t generation) {
  read_on_([this, stamps, generation] {
    auto files = read_system_files(hosts_.c_str(), resolv_.c_str(), nsswitch_.c_str());
    std::vector<std::shared_ptr<Waiter>> ready;
    {
      std::lock_guard lk(mu_);
      if (generation != generation_) return;  // a newer version is being read
      reading_ = false;
      // A change during the read is seen by the next caller's look.
      files_ = files;
      stamps_ = stamps;
      for (auto& [_, w] : waiting_) ready.push_back(std::move(w));
      waiting_.clear();
    }
    deliver(std::move(ready), std::move(files));
  });
}

}  // namespace vx
