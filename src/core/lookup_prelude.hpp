#pragma once
// The one prelude of every command that starts with a name lookup (port
// scan, TLS check, traceroute, MTR): the lookup starts at dispatch on the
// lookup loop (never on the caller's thread: in the window that is the main
// thread), and the command's task takes a thread only once the lookup is
// over or its deadline has passed, so a task never waits on a resolver
// while holding a thread of its area.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include <netdb.h>

#include "core/catalogue.hpp"
#include "core/resolve.hpp"

namespace vx {

// What the task gets through Invocation::prepared<PreparedLookup>().
class PreparedLookup {
 public:
  explicit PreparedLookup(std::shared_ptr<void> extra) : extra(std::move(extra)) {}
  // The lookup, for the task (set before the task starts).
  PendingLookup& lookup() { return pending_; }
  // Gives the lookup up (the run it was for was stopped): the task starts
  // at once, and the lookup answers timed_out.
  void give_up();

  // What else the command's prelude made (a run's token).
  const std::shared_ptr<void> extra;

 private:
  friend Prepared lookup_prelude(std::string area, std::string host, std::string service, addrinfo hints,
                                 std::chrono::steady_clock::time_point deadline, std::shared_ptr<void> extra);
  std::mutex mu_;
  bool given_up_ = false;
  PendingLookup pending_{Lookup{}};
};

// The lookup of a streamed run's start (traceroute, MTR), kept for a stop
// that comes while it waits: the stopped start then answers at once.
class RunLookupSlot {
 public:
  // Keeps the lookup `p` started, giving up the one kept before (its run
  // has just been replaced).
  void hold(const Prepared& p);
  // Gives up the lookup kept, if any.
  void give_up();

 private:
  std::mutex mu_;
  std::weak_ptr<PreparedLookup> held_;
};

// Looks `host` up for `area`'s commands, as start_lookup does, until `deadline`.
Prepared lookup_prelude(std::string area, std::string host, std::string service, addrinfo hints,
                        std::chrono::steady_clock::time_point deadline,
                        std::shared_ptr<void> extra = nullptr);
// The same for a TCP connect to host:port (util/tcp's connect_tcp takes it).
Prepared tcp_lookup_prelude(std::string area, std::string host, std::string port,
                            std::chrono::steady_clock::time_point deadline,
                            std::shared_ptr<void> extra = nullptr);

}  // namespace vx
