/*
 * Times a TCP connect on the steady clock; the lookup and the connect spend one shared deadline,
 * and either one failing gives nullopt.
 */
#include "health/tcp_connect.hpp"

#include "util/tcp.hpp"

namespace vx::health {

double elapsed_ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::optional<double> tcp_connect_ms(const std::string& host, std::uint16_t port,
                                     std::chrono::milliseconds timeout) {
  // One limit for the lookup and the connect.
  Deadline deadline(timeout);
  auto found = lookup_tcp("health", host, std::to_string(port), deadline);
  if (!found) return std::nullopt;
  // Started after the lookup, so a slow resolver does not count as latency.
  auto start = Clock::now();
  auto fd = connect_addresses(found->get(), deadline);
  if (!fd) return std::nullopt;
  return elapsed_ms(start);  // before the close
}

}  // namespace vx::health
