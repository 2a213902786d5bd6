#pragma once
#include <cstdint>
#include <optional>

namespace vx {

// Bytes the kernel has taken in on a TCP socket so far, whoever read them
// out; nothing when the descriptor is not a TCP socket.
[[nodiscard]] std::optional<std::uint64_t> tcp_bytes_received(int fd);

}  // namespace vx
