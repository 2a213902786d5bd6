#pragma once
#include <string>

namespace vx {

// Resolves `host` and connects to each address in turn (blocking, close-on-
// exec); the connected descriptor, or -1 with `error` holding the resolver's
// text or the last address's os error.
int connect_tcp(const std::string& host, const std::string& port, std::string& error);

// An IPv4 or IPv6 address literal.
bool is_ip_literal(const std::string& host);

}  // namespace vx
