#include "serial/port.hpp"

#include <asm/termbits.h>  // termios2 for rates without a B constant
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <fmt/format.h>

#include "util/os_error.hpp"

namespace vx {

namespace {

// tcgetattr and friends clash with asm/termbits.h; the ioctls work on termios2.
[[nodiscard]] bool apply_settings(int fd, std::uint32_t baud) {
  struct termios2 t = {};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                      IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = t.c_ospeed = baud;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::ioctl(fd, TCSETS2, &t) != 0) return false;
  struct termios2 back = {};
  if (::ioctl(fd, TCGETS2, &back) != 0) return false;
  return (back.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS)) == CS8 &&
         (back.c_iflag & (IXON | IXOFF)) == 0 && (back.c_lflag & ICANON) == 0 && back.c_ospeed == baud;
}

bool process_in_group(gid_t gid) {
  if (::getegid() == gid) return true;
  int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  n = ::getgroups(n, groups.data());
  for (int i = 0; i < n; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

std::string group_name(gid_t gid) {
  std::vector<char> buf(16384);
  struct group g = {};
  struct group* found = nullptr;
  if (::getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == 0 && found) return found->gr_name;
  return std::to_string(gid);
}

// A port is usually open to one group (dialout); a user outside it is told
// which group that is and how to join, instead of the bare refusal.
Error open_refused(int err, const struct stat& st) {
  constexpr mode_t group_rw = S_IRGRP | S_IWGRP;
  if (err != EACCES || (st.st_mode & group_rw) != group_rw || process_in_group(st.st_gid))
    return os_failure(err);
  std::string group = group_name(st.st_gid);
  return Error{fmt::format("Permission denied: only members of the group {} may use this port. Join it with "
                           "sudo usermod -aG {} $USER, then log out and back in.",
                           group, group),
               err};
}

}  // namespace

void release_serial_port(int fd) {
  // The exclusive mode stays on the tty after close; left set, it keeps
  // everyone but root out of the port.
  if (fd >= 0) (void)::ioctl(fd, TIOCNXCL);
}

Result<UniqueFd> open_serial_port(const std::string& path, std::uint32_t baud) {
  // Only terminal devices: never a regular file, a pipe or another device.
  struct stat st = {};
  if (::stat(path.c_str(), &st) != 0) return os_failure(errno);
  if (!S_ISCHR(st.st_mode)) return Error{"Not a serial device"};
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return open_refused(errno, st);
  if (!::isatty(fd.get())) return Error{"Not a serial device"};
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd.get(), TIOCEXCL) != 0)
    return Error{"Unable to acquire exclusive lock on serial port"};
  if (!apply_settings(fd.get(), baud)) {
    release_serial_port(fd.get());
    return Error{"Settings did not apply correctly"};
  }
  ::ioctl(fd.get(), TCFLSH, TCIOFLUSH);
  return fd;
}

}  // namespace vx
