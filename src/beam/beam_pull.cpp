#include <fmt/format.h>

#include "beam/beam_net.hpp"
#include "beam/beam_wire.hpp"
#include "util/command_error.hpp"
#include "util/fd.hpp"
#include "util/tcp.hpp"

namespace vx {

using Clock = std::chrono::steady_clock;

std::string beam_pull(const std::string& ip, std::uint16_t port, std::chrono::milliseconds limit) {
  const std::string where = fmt::format("{}:{}", ip, port);
  const auto deadline = Clock::now() + limit;
  auto timed_out = [&] {
    return CommandError(fmt::format("timed out reading payload from sender at {}", where));
  };
  auto connect_failed = [&](const std::string& why) {
    return CommandError(fmt::format("failed to connect to sender at {}: {}", where, why));
  };

  std::string host = ip;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  auto connected = connect_tcp("beam", host, std::to_string(port), Deadline(limit));
  if (!connected && connected.error().code == kConnectTimedOut) throw timed_out();
  if (!connected && connected.error().code == kLookupTimedOut) throw CommandError(connected.error().text);
  if (!connected) throw connect_failed(connected.error().text);
  UniqueFd s = std::move(*connected);

  return beam_receive(s.get(), where, deadline);
}

}  // namespace vx
