#pragma once
#include <string>

#include "util/deadline.hpp"
#include "util/fd.hpp"
#include "util/result.hpp"

namespace vx {

// The code of connect_tcp_until's error when its deadline passed first.
inline constexpr int kConnectTimedOut = -1;

// Resolves `host` and connects to each address in turn (blocking, close-on-
// exec); the connected descriptor, or the resolver's text or the last
// address's os error.
Result<UniqueFd> connect_tcp(const std::string& host, const std::string& port);

// As connect_tcp, but each connect waits no later than `deadline`; the
// descriptor is left non-blocking. Fails with code kConnectTimedOut when the
// deadline passed before any address answered.
Result<UniqueFd> connect_tcp_until(const std::string& host, const std::string& port,
                                   const Deadline& deadline);

// An IPv4 or IPv6 address literal.
[[nodiscard]] bool is_ip_literal(const std::string& host);

}  // namespace vx
