#pragma once
// The system's name files (the hosts file, resolv.conf, nsswitch.conf) as
// the C library reads them, parsed once per change and shared by every
// lookup. A read that never ends (a FIFO in the file's place, a hung
// network mount) holds only its own pool thread: each caller waits for it
// no longer than its own limit, and a later version of the files is read
// afresh whatever became of the old read.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/file_stamp.hpp"

namespace vx {

// resolv.conf's options, with the C library's defaults and bounds.
struct ResolverOptions {
  int ndots = 1;     // 0..15
  int timeout = 5;   // seconds per attempt, 0..30
  int attempts = 2;  // 1..5
  bool rotate = false;
  bool single_request = false;  // also single-request-reopen
  bool no_tld_query = false;
};

// The system files, one version of each: the hosts file (each name, lower
// case, with its addresses in the file's order), whether the system reads it
// before any other source, and resolv.conf's servers, search domains and
// options.
struct SystemFiles {
  std::unordered_map<std::string, std::vector<std::string>> hosts;
  bool hosts_first = true;
  std::vector<std::string> servers;  // addresses as written, three at most
  std::vector<std::string> search;   // domains as written
  ResolverOptions options;
  int resolv_errno = 0;  // why resolv.conf could not be read, if it could not
};

// The hosts file's lines into `out`.
void parse_hosts_text(std::string_view text, std::unordered_map<std::string, std::vector<std::string>>& out);
// resolv.conf's text into `out`'s servers, search domains and options.
void parse_resolv_text(std::string_view text, SystemFiles& out);
// Whether nsswitch.conf's text has the hosts file read before any other source.
bool hosts_file_first(std::string_view nsswitch);

// The files at the given paths, read and parsed now (blocking).
std::shared_ptr<const SystemFiles> read_system_files(const char* hosts, const char* resolv,
                                                     const char* nsswitch);

class SystemFilesCache {
 public:
  using Clock = std::chrono::steady_clock;
  using Deliver = std::function<void(std::shared_ptr<const SystemFiles>)>;
  using WaitId = std::uint64_t;
  using Stamper = FileStamp (*)(const char* path);

  // The cache of /etc's files, never torn down.
  static SystemFilesCache& get();

  // A cache of the files at these paths, looked at (`stamp`) and read on
  // `read_on` (a pool's post), never on a caller's thread.
  SystemFilesCache(std::string hosts, std::string resolv, std::string nsswitch,
                   std::function<void(std::function<void()>)> read_on, Stamper stamp = &stamp_of);

  // Gives `fn` the files as they are now, on the lookup loop, once a look
  // at them on the pool (and a read, where one changed) is done; or null at
  // `deadline`, or at once, on the calling thread, when too many callers
  // wait already or there is no loop to wait on. Returns the id under which
  // it waits (0 when answered already), for leave(). From any thread, the
  // loop's included: nothing here touches the file system; `fn` never runs
  // under the cache's lock.
  WaitId with(Clock::time_point deadline, Deliver fn);
  // Takes a waiting caller out of the line (its call is over): its `fn`
  // never runs. From any thread.
  void leave(WaitId id);

  // How many callers wait at most; one more is answered null at once.
  static constexpr std::size_t kMaxWaiting = 8192;

 private:
  struct Waiter;
  struct Stamps {
    FileStamp hosts, resolv, nsswitch;
    bool operator==(const Stamps&) const = default;
  };
  // Takes a waiter off the list; null when it has left already.
  std::shared_ptr<Waiter> take(WaitId id);
  void start_look(std::uint64_t seq);
  void start_read(Stamps stamps, std::uint64_t generation);
  Stamps stamps_now() const;

  const std::string hosts_, resolv_, nsswitch_;
  const std::function<void(std::function<void()>)> read_on_;
  const Stamper stamp_;
  std::mutex mu_;
  std::shared_ptr<const SystemFiles> files_;
  Stamps stamps_;
  // One look at the files at a time; callers that come meanwhile wait for
  // the next one, which starts when it ends.
  bool looking_ = false, look_again_ = false;
  std::uint64_t looks_ = 0;  // looks started
  // The read under way of the newest versions seen, if any.
  bool reading_ = false;
  Stamps reading_stamps_;
  std::uint64_t generation_ = 0;
  std::unordered_map<WaitId, std::shared_ptr<Waiter>> waiting_;
  WaitId next_id_ = 1;
};

}  // namespace vx
