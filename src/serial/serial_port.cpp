#include "serial/serial_port.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "util/os_error.hpp"

namespace vx {

namespace {

[[noreturn]] void fail_errno(int e) { throw std::runtime_error(os_error_text(e)); }

speed_t speed_for(std::uint32_t baud) {
  switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    case 2500000: return B2500000;
    case 3000000: return B3000000;
    case 3500000: return B3500000;
    case 4000000: return B4000000;
    default: return 0;
  }
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::open(const std::string& path, std::uint32_t baud) {
  speed_t speed = speed_for(baud);
  if (speed == 0) throw std::runtime_error("Unsupported baud rate");
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail_errno(errno);
  std::unique_ptr<SerialPort> port(new SerialPort(fd, true));
  // Only a terminal may be opened here: a plain file or another device
  // given as a path must not be read or written.
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail_errno(errno);
  if (!S_ISCHR(st.st_mode) || !::isatty(fd)) throw std::runtime_error("Not a serial device");
  if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
    throw std::runtime_error("Unable to acquire exclusive lock on serial port");
  termios t {};
  if (::tcgetattr(fd, &t) != 0) fail_errno(errno);
  ::cfmakeraw(&t);
  t.c_cflag &= ~(CSTOPB | PARENB | CSIZE | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) fail_errno(errno);
  termios back {};
  if (::tcgetattr(fd, &back) != 0) fail_errno(errno);
  if (::cfgetospeed(&back) != speed || (back.c_cflag & CSIZE) != CS8 || (back.c_cflag & (PARENB | CSTOPB)) ||
      (back.c_iflag & (IXON | IXOFF)))
    throw std::runtime_error("Settings did not apply correctly");
  ::tcflush(fd, TCIOFLUSH);
  return port;
}

SerialPort::~SerialPort() {
  if (fd_ >= 0) {
    if (owns_lock_) ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
}

std::unique_ptr<SerialPort> SerialPort::clone() const {
  int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) fail_errno(errno);
  return std::unique_ptr<SerialPort>(new SerialPort(fd, false));
}

SerialPort::ReadResult SerialPort::read(char* buf, std::size_t cap, std::size_t* got) {
  *got = 0;
  pollfd p{fd_, POLLIN, 0};
  int r = ::poll(&p, 1, 50);
  if (r == 0 || (r < 0 && errno == EINTR)) return ReadResult::Timeout;
  if (r < 0) return ReadResult::Error;
  if (p.revents & (POLLERR | POLLNVAL)) return ReadResult::Error;
  ssize_t n = ::read(fd_, buf, cap);
  if (n > 0) {
    *got = static_cast<std::size_t>(n);
    return ReadResult::Data;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return ReadResult::Timeout;
  // End of file on a tty means the other side went away (hang-up).
  return ReadResult::Error;
}

bool SerialPort::write_all(const char* data, std::size_t len, int stall_ms) {
  std::size_t off = 0;
  while (off < len) {
    pollfd p{fd_, POLLOUT, 0};
    int r = ::poll(&p, 1, stall_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || (p.revents & (POLLERR | POLLNVAL | POLLHUP))) return false;
    ssize_t n = ::write(fd_, data + off, len - off);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    off += static_cast<std::size_t>(n);
  }
  return true;
}

void SerialPort::flush() { ::tcdrain(fd_); }

}  // namespace vx
