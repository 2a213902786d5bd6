#include "vcheck/reachability.hpp"

#include <algorithm>
#include <atomic>
#include <future>

#include "core/runtime.hpp"
#include "util/open_files.hpp"
#include "util/tcp.hpp"

namespace vx::vcheck {

using Clock = std::chrono::steady_clock;

std::optional<double> connect_time_ms(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds limit) {
  auto start = Clock::now();
  if (!connect_tcp("vcheck", host, std::to_string(port), Deadline(limit))) return std::nullopt;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<std::optional<double>> probe_reachability(const std::vector<Endpoint>& targets,
                                                      std::chrono::milliseconds limit) {
  std::vector<std::optional<double>> times(targets.size());
  // A few workers take the targets in turn.
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < targets.size();) {
      times[i] = connect_time_ms(targets[i].host, targets[i].port, limit);
    }
  };
  std::vector<std::future<void>> workers;
  // Each holds a socket: a failed connect for want of a descriptor would read as unreachable.
  for (std::size_t w = 0, n = descriptor_share(std::min(kConcurrent, targets.size())); w < n; ++w)
    workers.push_back(spawn_long_future(worker));
  for (auto& w : workers) w.wait();
  // A failed connect is an empty time; anything else reaches the command.
  for (auto& w : workers) w.get();

  return times;
}

}  // namespace vx::vcheck
