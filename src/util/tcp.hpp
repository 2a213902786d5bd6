#pragma once
#include <string>

#include "util/deadline.hpp"

namespace vx {

// Resolves `host` and connects to each address in turn (blocking, close-on-
// exec); the connected descriptor, or -1 with `error` holding the resolver's
// text or the last address's os error.
int connect_tcp(const std::string& host, const std::string& port, std::string& error);

// As connect_tcp, but each connect waits no later than `deadline`; the
// descriptor is left non-blocking. -1 with `timed_out` set when the
// deadline passed before any address answered.
int connect_tcp_until(const std::string& host, const std::string& port, const Deadline& deadline,
                      std::string& error, bool& timed_out);

// An IPv4 or IPv6 address literal.
bool is_ip_literal(const std::string& host);

}  // namespace vx
