/*
 * Starts a name lookup on the lookup loop and lets the command's task start once the answer is in,
 * the deadline has passed or the lookup is given up. PreparedLookup links the two sides: the loop
 * stores the pending lookup in it, the task reads it there, and a stop reaches it through
 * RunLookupSlot.
 */
#include "core/lookup_prelude.hpp"

#include "core/lookup_loop.hpp"

namespace vx {

void PreparedLookup::give_up() {
  std::lock_guard lk(mu_);
  // Remembered for a stop that comes before the loop has stored the real lookup: giving up the
  // ready placeholder does nothing.
  given_up_ = true;
  pending_.give_up();
}

void RunLookupSlot::hold(const Prepared& p) {
  std::shared_ptr<PreparedLookup> before;
  {
    std::lock_guard lk(mu_);
    before = held_.lock();
    // Held weakly; the cast is unchecked, so `p` must come from lookup_prelude.
    held_ = std::static_pointer_cast<PreparedLookup>(p.value);
  }
  // Outside the slot's lock, as giving up may run the start callback.
  if (before) before->give_up();
}

void RunLookupSlot::give_up() {
  std::shared_ptr<PreparedLookup> held;
  {
    std::lock_guard lk(mu_);
    held = held_.lock();
    held_.reset();
  }
  if (held) held->give_up();
}

Prepared lookup_prelude(std::string area, std::string host, std::string service, addrinfo hints,
                        std::chrono::steady_clock::time_point deadline, std::shared_ptr<void> extra) {
  auto prepared = std::make_shared<PreparedLookup>(std::move(extra));
  Prepared p;
  if (host.size() > NI_MAXHOST) {
    // Longer than any name: refused at once, without a copy of it kept.
    prepared->pending_ = start_lookup(area, host, service, hints);
    p.value = std::move(prepared);
    return p;
  }
  p.when_ready = [prepared, area = std::move(area), host = std::move(host), service = std::move(service),
                  hints, deadline](std::function<void()> start) mutable {
    LookupLoop::get().post([prepared, area = std::move(area), host = std::move(host),
                            service = std::move(service), hints, deadline,
                            start = std::move(start)]() mutable {
      PendingLookup pending = start_lookup(area, host, service, hints);
      PendingLookup* kept;
      {
        std::lock_guard lk(prepared->mu_);
        prepared->pending_ = std::move(pending);
        // Stopped before the lookup began: it is given up at once.
        if (prepared->given_up_) prepared->pending_.give_up();
        kept = &prepared->pending_;
      }
      // Outside the lock, as `start` may run at once: for a numeric host, or after a stop. The
      // captured `prepared` keeps `kept` alive.
      kept->when_done(deadline, std::move(start));
    });
  };
  p.value = std::move(prepared);
  return p;
}

Prepared tcp_lookup_prelude(std::string area, std::string host, std::string port,
                            std::chrono::steady_clock::time_point deadline, std::shared_ptr<void> extra) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  return lookup_prelude(std::move(area), std::move(host), std::move(port), hints, deadline, std::move(extra));
}

}  // namespace vx
