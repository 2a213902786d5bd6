#include "vcheck/reachability.hpp"

#include <netdb.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <semaphore>
#include <thread>

#include "health/tcp_connect.hpp"

namespace vx::vcheck {
namespace {

using health::Clock;

struct Resolved {
  addrinfo* list = nullptr;
  ~Resolved() {
    if (list) ::freeaddrinfo(list);
  }
};

// The system resolver cannot be given a time limit, so it runs on a thread
// of its own that may outlive the wait; what it finds late is dropped.
std::shared_ptr<Resolved> resolve_until(const std::string& host, std::uint16_t port,
                                        Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  auto out = std::make_shared<Resolved>();
  std::string service = std::to_string(port);
  hints.ai_flags |= AI_NUMERICHOST;
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &out->list) == 0) return out;
  out->list = nullptr;
  hints.ai_flags &= ~AI_NUMERICHOST;
  auto done = std::make_shared<std::promise<std::shared_ptr<Resolved>>>();
  auto fut = done->get_future();
  try {
    std::thread([done, host, service, hints] {
      auto r = std::make_shared<Resolved>();
      if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &r->list) != 0) r->list = nullptr;
      done->set_value(r);
    }).detach();
  } catch (...) {
    return nullptr;
  }
  if (fut.wait_until(deadline) != std::future_status::ready) return nullptr;
  return fut.get();
}

}  // namespace

std::optional<double> connect_time_ms(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds limit) {
  auto start = Clock::now();
  auto deadline = start + limit;
  auto resolved = resolve_until(host, port, deadline);
  if (!resolved || !resolved->list) return std::nullopt;
  for (addrinfo* a = resolved->list; a; a = a->ai_next) {
    if (Clock::now() >= deadline) break;
    int fd = health::connect_until(a->ai_addr, a->ai_addrlen, deadline);
    if (fd >= 0) {
      double ms = health::elapsed_ms(start);
      ::close(fd);
      return ms;
    }
  }
  return std::nullopt;
}

std::vector<std::optional<double>> probe_reachability(const std::vector<Endpoint>& targets,
                                                      std::chrono::milliseconds limit) {
  std::counting_semaphore<kConcurrent> permits(kConcurrent);
  std::vector<std::optional<double>> times(targets.size());
  std::vector<std::thread> workers;
  workers.reserve(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    auto probe = [&, i] {
      permits.acquire();
      try {
        times[i] = connect_time_ms(targets[i].host, targets[i].port, limit);
      } catch (...) {
      }
      permits.release();
    };
    try {
      workers.emplace_back(probe);
    } catch (...) {
      probe();  // no thread to be had: probe on this one
    }
  }
  for (auto& w : workers) w.join();

  return times;
}

}  // namespace vx::vcheck
