/*
 * Gives the one-shot stop a descriptor for poll(), made on first request, and swaps senders in and
 * out of a mutex-guarded slot.
 */
#include "stream/stop_signal.hpp"

#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

namespace vx {

StopChannel::~StopChannel() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

int StopChannel::poll_fd() {
  std::lock_guard lk(mu_);
  if (wake_fd_ < 0) {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // A stop sent before the descriptor existed had nothing to write to, so the wake is made up
    // for here.
    if (fired_) wake_locked();
  }
  return wake_fd_;
}

void StopChannel::wake_locked() {
  if (wake_fd_ < 0) return;
  std::uint64_t one = 1;
  [[maybe_unused]] auto r = ::write(wake_fd_, &one, sizeof one);
}

void replace_stop(std::mutex& mu, std::optional<StopSender>& slot, StopSender sender) {
  std::optional<StopSender> old;
  {
    std::lock_guard lk(mu);
    old = std::exchange(slot, std::move(sender));
  }
  // Sent after the lock is released: send() runs callbacks on this thread, and one that took `mu`
  // would deadlock.
  if (old) old->send();
}

bool take_stop(std::mutex& mu, std::optional<StopSender>& slot) {
  std::optional<StopSender> old;
  {
    std::lock_guard lk(mu);
    old.swap(slot);
  }
  if (old) old->send();
  return old.has_value();
}

}  // namespace vx
