#pragma once
// The capture program's reader of the datagrams its DHCP probe receives.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vx::capture {

// The BOOTP reply inside one IPv4 datagram and its sender, when the datagram
// is UDP to port 68 carrying a reply to `xid` (4 bytes): `out` is the
// sender's address (4 bytes) followed by the reply.
bool bootp_reply(const std::uint8_t* p, std::size_t n, const std::uint8_t* xid, std::string& out);

}  // namespace vx::capture
