/*
 * Repeats system calls until the job is done or an errno ends it. put_all drives both writers,
 * which differ only in the call they pass; read_all has its own loop.
 */
#include "util/io.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vx {

namespace {

template <class Put>
int put_all(std::string_view bytes, Put put) {
  while (!bytes.empty()) {
    ssize_t n = put(bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Without this, a call that keeps taking nothing would loop forever.
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

Result<void> write_all(int fd, std::string_view bytes) {
  return os_result(put_all(bytes, [fd](const char* p, std::size_t n) { return ::write(fd, p, n); }));
}

Result<void> send_all(int fd, std::string_view bytes) {
  return os_result(
      put_all(bytes, [fd](const char* p, std::size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); }));
}

Result<void> read_all(int fd, std::string& out, std::size_t limit) {
  char buf[1 << 16];
  std::size_t got = 0;
  // At exactly limit bytes one more read runs, telling the end of input from excess.
  while (got <= limit) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_failure(errno);
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    got += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace vx
