#include "vcheck/reachability.hpp"

#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>

#include "core/resolve.hpp"
#include "core/runtime.hpp"
#include "health/tcp_connect.hpp"

namespace vx::vcheck {

using health::Clock;

std::optional<double> connect_time_ms(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds limit) {
  auto start = Clock::now();
  auto deadline = start + limit;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  Lookup found = resolve_until(host, std::to_string(port), hints, deadline);
  if (!found.ok()) return std::nullopt;
  for (addrinfo* a = found.list.get(); a; a = a->ai_next) {
    if (Clock::now() >= deadline) break;
    if (auto fd = health::connect_until(a->ai_addr, a->ai_addrlen, deadline))
      return health::elapsed_ms(start);
  }
  return std::nullopt;
}

std::vector<std::optional<double>> probe_reachability(const std::vector<Endpoint>& targets,
                                                      std::chrono::milliseconds limit) {
  std::vector<std::optional<double>> times(targets.size());
  // A few workers take the targets in turn.
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < targets.size();) {
      try {
        times[i] = connect_time_ms(targets[i].host, targets[i].port, limit);
      } catch (...) {
      }
    }
  };
  std::vector<std::future<void>> workers;
  for (std::size_t w = 0; w < std::min(kConcurrent, targets.size()); ++w)
    workers.push_back(spawn_long_future(worker));
  for (auto& w : workers) w.wait();

  return times;
}

}  // namespace vx::vcheck
