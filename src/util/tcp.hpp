#pragma once
// The program's one TCP connect: the name lookup and every connect attempt
// count against one deadline, so a resolver that never answers costs no
// more than a peer that never answers.
#include <memory>
#include <string>

#include <netdb.h>
#include <sys/socket.h>

#include "util/deadline.hpp"
#include "util/fd.hpp"
#include "util/result.hpp"

namespace vx {

// Error codes of a deadline that passed first: while connecting, and while
// the name was still being looked up.
inline constexpr int kConnectTimedOut = -1;
inline constexpr int kLookupTimedOut = -2;

using AddressList = std::shared_ptr<addrinfo>;

// The addresses of host:port for a TCP connect (an address literal is taken
// as it is; a name is looked up on `area`'s share of the lookup threads, see
// core/resolve.hpp). Fails with "Could not resolve <host> within N s" (code
// kLookupTimedOut) when the deadline passes first, or with the resolver's
// text.
Result<AddressList> lookup_tcp(const std::string& area, const std::string& host, const std::string& port,
                               const Deadline& deadline);

// Connects to one address, waiting no later than `deadline`; the descriptor
// is close-on-exec and left non-blocking. Fails with the os error, or with
// code kConnectTimedOut.
Result<UniqueFd> connect_address(const sockaddr* addr, socklen_t len, const Deadline& deadline);

// lookup_tcp, then connect_address to each address in turn until one
// answers; the last address's error when none does.
Result<UniqueFd> connect_tcp(const std::string& area, const std::string& host, const std::string& port,
                             const Deadline& deadline);

// An IPv4 or IPv6 address literal.
[[nodiscard]] bool is_ip_literal(const std::string& host);

}  // namespace vx
