#pragma once
// The UDP listening socket the receivers (syslog, TFTP) share.
#include <cstdint>
#include <string>

#include "util/fd.hpp"
#include "util/result.hpp"

namespace vx {

// Binds UDP on 0.0.0.0:port (0: a free port), close-on-exec. With `rcvbuf`
// the receive queue is raised to it, past the system's cap where allowed.
// Fails with udp_bind_failure_text and the errno as code.
Result<UniqueFd> bind_udp_any(std::uint16_t port, int rcvbuf = 0);

// The port a bound socket holds; `fallback` when it cannot be read.
std::uint16_t local_port(int fd, std::uint16_t fallback);

// "Failed to bind UDP :{port}: {error}{hint}". The hint that low ports need
// administrator rights comes only where it is the cause: a refused bind below
// 1024 by a program that does not run as root.
std::string udp_bind_failure_text(std::uint16_t port, int err, bool as_root);
// The same for this process.
std::string udp_bind_failure_text(std::uint16_t port, int err);

}  // namespace vx
