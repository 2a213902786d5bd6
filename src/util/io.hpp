#pragma once
// Whole reads and writes on a descriptor, retried across signals and short
// transfers.
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace vx {

// Writes all of `bytes`; 0 or an errno (EIO when the descriptor takes none).
int write_all(int fd, std::string_view bytes);
// The same through send() without SIGPIPE, for sockets.
int send_all(int fd, std::string_view bytes);
// Appends what `fd` yields up to its end, or until more than `limit` bytes
// have been read (then `out` holds at most limit plus one read's worth);
// 0 or an errno.
int read_all(int fd, std::string& out, std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace vx
