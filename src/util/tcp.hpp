#pragma once
// The program's one TCP connect: the name lookup and every connect attempt
// count against one deadline, so a resolver that never answers costs no
// more than a peer that never answers.
#include <chrono>
#include <memory>
#include <string>

#include <netdb.h>
#include <sys/socket.h>

#include "core/resolve.hpp"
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

// lookup_tcp in two steps: the lookup starts now, its answer (or the same
// texts) is read later from what start_lookup_tcp returned.
PendingLookup start_lookup_tcp(const std::string& area, const std::string& host, const std::string& port);
Result<AddressList> lookup_tcp(PendingLookup& pending, const std::string& host, const Deadline& deadline);

// Connects to one address, waiting no later than `deadline`; the descriptor
// is close-on-exec and left non-blocking. Fails with the os error, or with
// code kConnectTimedOut.
Result<UniqueFd> connect_address(const sockaddr* addr, socklen_t len, const Deadline& deadline);

// How long an address has to answer before the next one is tried beside it.
inline constexpr std::chrono::milliseconds kConnectAttemptDelay{250};

// Connects to the first of `list` that answers, waiting no later than
// `deadline`: the families take turns, and each address that has not failed
// or answered within kConnectAttemptDelay gets the next one started beside
// it, the earlier attempts going on. The last error when every address
// failed, or code kConnectTimedOut.
Result<UniqueFd> connect_addresses(const addrinfo* list, const Deadline& deadline);

// lookup_tcp, then connect_addresses, under one deadline.
Result<UniqueFd> connect_tcp(const std::string& area, const std::string& host, const std::string& port,
                             const Deadline& deadline);
// As connect_tcp, from a lookup of `host` started before.
Result<UniqueFd> connect_tcp(PendingLookup& pending, const std::string& host, const Deadline& deadline);

// An IPv4 or IPv6 address literal.
[[nodiscard]] bool is_ip_literal(const std::string& host);

}  // namespace vx
