#pragma once
// Whole reads and writes on a descriptor, retried across signals and short
// transfers.
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace vx {

// Writes all of `bytes`; fails with the errno (EIO when the descriptor takes none).
Result<void> write_all(int fd, std::string_view bytes);
// The same through send() without SIGPIPE, for sockets.
Result<void> send_all(int fd, std::string_view bytes);
// Appends what `fd` yields up to its end, or until more than `limit` bytes
// have been read (then `out` holds at most limit plus one read's worth).
// On failure `out` keeps what arrived before it.
Result<void> read_all(int fd, std::string& out, std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace vx
