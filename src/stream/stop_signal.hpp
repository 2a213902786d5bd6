#pragma once
// A one-shot stop signal: the state keeps the sender, the server waits on the
// receiver. Sending to a receiver that has gone is harmless.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vx {

class StopChannel {
 public:
  StopChannel() = default;
  StopChannel(const StopChannel&) = delete;
  StopChannel& operator=(const StopChannel&) = delete;
  ~StopChannel();

  void send() {
    std::vector<std::function<void()>> cbs;
    {
      std::lock_guard lk(mu_);
      if (fired_) return;
      fired_ = true;
      cbs.swap(callbacks_);
      wake_locked();
    }
    cv_.notify_all();
    for (auto& cb : cbs) cb();
  }
  bool fired() const {
    std::lock_guard lk(mu_);
    return fired_;
  }
  // True when signalled within `d`.
  template <class Rep, class Period>
  bool wait_for(std::chrono::duration<Rep, Period> d) {
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, d, [this] { return fired_; });
  }
  void wait() {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [this] { return fired_; });
  }
  // A descriptor that poll() sees readable once the signal has fired, so a
  // server loop can wait on its socket and on the stop together. Owned by
  // the channel; -1 when it could not be made.
  int poll_fd();

  // Runs `cb` once when signalled (at once if already signalled), on the
  // sender's thread; used to cancel a socket wait.
  void on_stop(std::function<void()> cb) {
    {
      std::lock_guard lk(mu_);
      if (!fired_) {
        callbacks_.push_back(std::move(cb));
        return;
      }
    }
    cb();
  }

 private:
  void wake_locked();
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool fired_ = false;
  int wake_fd_ = -1;
  std::vector<std::function<void()>> callbacks_;
};

struct StopSender {
  std::shared_ptr<StopChannel> channel;
  void send() const {
    if (channel) channel->send();
  }
};
using StopReceiver = std::shared_ptr<StopChannel>;

inline std::pair<StopSender, StopReceiver> make_stop_signal() {
  auto ch = std::make_shared<StopChannel>();
  return {StopSender{ch}, ch};
}

// The stop slots of the state objects (a mutex and an optional sender):
// put a new sender in, stopping the one it replaces; or take it out and stop
// it (false when there was none).
void replace_stop(std::mutex& mu, std::optional<StopSender>& slot, StopSender sender);
bool take_stop(std::mutex& mu, std::optional<StopSender>& slot);

}  // namespace vx
