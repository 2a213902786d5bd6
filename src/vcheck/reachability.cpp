#include "vcheck/reachability.hpp"

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>

#include "core/runtime.hpp"
#include "util/open_files.hpp"
#include "util/tcp.hpp"

namespace vx::vcheck {

using Clock = std::chrono::steady_clock;

Result<std::optional<double>> connect_time_ms(const std::string& host, std::uint16_t port,
                                              std::chrono::milliseconds limit) {
  auto start = Clock::now();
  auto connected = connect_tcp("vcheck", host, std::to_string(port), Deadline(limit));
  // Not tried for want of a descriptor: that says nothing of the endpoint.
  if (!connected && is_resource_error(connected.error().code)) return connected.error();
  if (!connected) return std::optional<double>{};
  return std::optional<double>{std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
}

Result<std::vector<std::optional<double>>> probe_reachability(const std::vector<Endpoint>& targets,
                                                              std::chrono::milliseconds limit) {
  std::vector<std::optional<double>> times(targets.size());
  std::mutex mu;
  std::optional<Error> shortage;
  // A few workers take the targets in turn; the first shortage ends them all.
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < targets.size();) {
      auto t = connect_time_ms(targets[i].host, targets[i].port, limit);
      if (t) {
        times[i] = *t;
        continue;
      }
      next = targets.size();
      std::lock_guard lk(mu);
      if (!shortage) shortage = t.error();
    }
  };
  std::vector<std::future<void>> workers;
  // Each holds a socket: fewer workers than descriptors free, so that a
  // shortage is rare; one met all the same is the call's error.
  for (std::size_t w = 0, n = descriptor_share(std::min(kConcurrent, targets.size())); w < n; ++w)
    workers.push_back(spawn_long_future(worker));
  for (auto& w : workers) w.wait();
  // A failed connect is an empty time; anything else reaches the command.
  for (auto& w : workers) w.get();
  if (shortage) return *shortage;
  return times;
}

}  // namespace vx::vcheck
