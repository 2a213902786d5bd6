/*
 * Writes length-prefixed records and sheds capabilities through raw system calls. Errors go
 * through the same writer as data, so the reader meets both in one ordered stream.
 */
#include "capture/capture_io.hpp"

#include <errno.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "capture/capture_wire.hpp"
#include "util/io.hpp"

namespace vx::capture {

bool record(char kind, const void* data, std::uint32_t len) {
  // A length of 300 is sent as 00 00 01 2c, whatever the host's byte order.
  unsigned char head[5] = {static_cast<unsigned char>(kind), static_cast<unsigned char>(len >> 24),
                           static_cast<unsigned char>(len >> 16), static_cast<unsigned char>(len >> 8),
                           static_cast<unsigned char>(len)};
  return vx::write_all(1, std::string_view(reinterpret_cast<const char*>(head), 5)) &&
         vx::write_all(1, std::string_view(static_cast<const char*>(data), len));
}

int fail(int err, const std::string& text) {
  std::string payload = std::to_string(err) + "\t" + text;
  record(capture_wire::kError, payload.data(), static_cast<std::uint32_t>(payload.size()));
  return 1;
}

void keep_only_caps(std::initializer_list<int> caps) {
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &head, data) != 0) return;
  __user_cap_data_struct keep[2] = {};
  for (int c : caps) {
    // Version 3 splits each set into two 32-bit words: capability 13 is bit 13 of word 0, and 33
    // would be bit 1 of word 1.
    auto bit = 1u << (c % 32);
    keep[c / 32].permitted |= data[c / 32].permitted & bit;
    // Taken from permitted, so a capability held but not yet raised becomes effective.
    keep[c / 32].effective |= data[c / 32].permitted & bit;
  }
  ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  ::syscall(SYS_capset, &head, keep);
}

}  // namespace vx::capture
