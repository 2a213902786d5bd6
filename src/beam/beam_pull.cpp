/*
 * Connects to a sender and leaves the exchange to beam_receive, with one time limit, counted from
 * `asked`, over both steps.
 */
#include <fmt/format.h>

#include "beam/beam_net.hpp"
#include "beam/beam_wire.hpp"
#include "util/fd.hpp"
#include "util/tcp.hpp"

namespace vx {

using Clock = std::chrono::steady_clock;

Result<std::string> beam_pull(const std::string& ip, std::uint16_t port, std::chrono::milliseconds limit,
                              Clock::time_point asked) {
  const std::string where = fmt::format("{}:{}", ip, port);
  const auto deadline = asked + limit;

  std::string host = ip;
  // "[::1]" becomes "::1" for the lookup, while `where` keeps the brackets for the error texts;
  // "[]" is too short and stays as it is.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  auto connected = connect_tcp("beam", host, std::to_string(port), Deadline(limit, asked));
  // A connect that runs out of time reads like a stalled transfer; a lookup that does keeps its
  // own text.
  if (!connected && connected.error().code == kConnectTimedOut)
    return Error{fmt::format("timed out reading payload from sender at {}", where), kConnectTimedOut};
  if (!connected && connected.error().code == kLookupTimedOut) return connected.error();
  if (!connected)
    return Error{fmt::format("failed to connect to sender at {}: {}", where, connected.error().text),
                 connected.error().code};
  UniqueFd s = std::move(*connected);

  return beam_receive(s.get(), where, deadline);
}

}  // namespace vx
