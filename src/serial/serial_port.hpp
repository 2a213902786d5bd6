#pragma once
// A serial line opened raw at a fixed baud rate, 8N1, no flow control,
// exclusively, with 50 ms read and write time-outs.
#include <cstddef>
#include <memory>
#include <string>

namespace vx {

class SerialPort {
 public:
  // Opens and configures; throws std::runtime_error with the driver's text.
  // Only terminal character devices are accepted.
  static std::unique_ptr<SerialPort> open(const std::string& path, std::uint32_t baud);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // A second handle to the same line, for the reader thread.
  std::unique_ptr<SerialPort> clone() const;

  enum class ReadResult { Data, Timeout, Error };
  // Up to `cap` bytes within 50 ms.
  ReadResult read(char* buf, std::size_t cap, std::size_t* got);
  // Writes everything, waiting for a slow line as long as it keeps draining;
  // false when the line fails or stalls for longer than `stall_ms`.
  bool write_all(const char* data, std::size_t len, int stall_ms = 2000);
  void flush();
  int fd() const { return fd_; }

 private:
  explicit SerialPort(int fd, bool owns_lock) : fd_(fd), owns_lock_(owns_lock) {}
  int fd_;
  bool owns_lock_;
};

}  // namespace vx
