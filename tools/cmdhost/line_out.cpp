#include "line_out.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/runtime.hpp"

namespace vx::cmdhost {

void LineOut::start() {
  Runtime::get().spawn_resident([this] { run(); });
}

void LineOut::push(std::string text, bool* once) {
  std::unique_lock lk(mu_);
  // A line larger than the whole bound still goes once the queue is empty.
  cv_.wait(lk, [&] { return ending_ || gone_ || queue_.empty() || bytes_ + text.size() <= kQueueBytes; });
  if (once) {
    if (*once) return;
    *once = true;
  }
  if (gone_) return;
  bytes_ += text.size();
  queue_.push_back(std::move(text));
  cv_.notify_all();
}

void LineOut::ending() {
  std::lock_guard lk(mu_);
  ending_ = true;
  cv_.notify_all();
}

bool LineOut::wait_drained(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lk(mu_);
  return cv_.wait_until(lk, deadline, [&] { return gone_ || (queue_.empty() && !writing_); });
}

bool LineOut::wait_drained() {
  std::unique_lock lk(mu_);
  cv_.wait(lk, [&] { return gone_ || ending_ || (queue_.empty() && !writing_); });
  return gone_ || (queue_.empty() && !writing_);
}

void LineOut::run() {
  std::string batch;
  for (;;) {
    {
      std::unique_lock lk(mu_);
      writing_ = false;
      cv_.notify_all();
      cv_.wait(lk, [&] { return !queue_.empty(); });
      // What is queued goes out in one write, as far as the reader takes it.
      batch.clear();
      while (!queue_.empty()) {
        batch += queue_.front();
        queue_.pop_front();
      }
      bytes_ = 0;
      writing_ = true;
      cv_.notify_all();
    }
    std::size_t done = 0;
    while (done < batch.size()) {
      ssize_t n = ::write(fd_, batch.data() + done, batch.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // The reader is gone (or the descriptor is unusable): nothing more
      // can be told, and nobody may wait for room.
      std::lock_guard lk(mu_);
      gone_ = true;
      queue_.clear();
      bytes_ = 0;
      writing_ = false;
      cv_.notify_all();
      return;
    }
  }
}

}  // namespace vx::cmdhost
