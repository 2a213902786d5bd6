#pragma once
// Descriptors 0, 1 and 2 that are closed at start are opened on /dev/null,
// so the first file or socket the process opens cannot become its standard
// error (and be written to by every diagnostic). Programs call this from
// their .preinit_array, which runs before any library's constructor.
#include <fcntl.h>
#include <unistd.h>

namespace vx {

inline void reopen_closed_std_fds() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    int n = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // open() takes the lowest free number, which is fd itself.
    if (n >= 0 && n != fd) {
      ::dup2(n, fd);
      ::close(n);
    }
  }
}

}  // namespace vx

// Places the call in the program's .preinit_array (one use per program).
#define VX_REOPEN_STD_FDS_AT_START                                                                \
  extern "C" {                                                                                    \
  __attribute__((section(".preinit_array"), used)) void (*const vx_preinit_std_fds)(void) = +[] { \
    vx::reopen_closed_std_fds();                                                                  \
  };                                                                                              \
  }
