#pragma once
// The application's side of vextorin-capture: which interface to capture on,
// running the program and reading the records it writes (capture_wire.hpp).
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace vx {

struct CaptureInterface {
  std::string name;
  bool has_mac = false;
  bool is_up = false;
  bool is_loopback = false;
};

// The machine's interfaces in system order.
std::vector<CaptureInterface> capture_interfaces();
// The interface to capture on; without one, the error says what was seen.
Result<std::string> choose_capture_interface(const std::vector<CaptureInterface>& all,
                                             const std::optional<std::string>& wanted);

// One record the capture program wrote.
struct CaptureRecord {
  char kind = 0;
  std::string payload;
};

// Reads the records the capture program writes on `fd`.
class RecordStream {
 public:
  explicit RecordStream(int fd) : fd_(fd) {}
  // The next record; none when `wait_ms` passed without one; an error once
  // the stream has ended (with the errno of a failed read, else code 0).
  Result<std::optional<CaptureRecord>> next(int wait_ms);

 private:
  std::optional<CaptureRecord> take();
  int fd_;
  std::string buf_;
};

// Runs the capture program with `args`, gives it `input` on standard input,
// and hands each record it writes (kind, payload) to `on_record` until it
// ends, `on_record` answers false, or `limit` has passed; the program is
// then stopped. Fails with the os error of a failed start (ENOENT when the
// program is not installed).
Result<void> run_capture_program(const std::vector<std::string>& args, const std::string& input,
                                 std::chrono::milliseconds limit,
                                 const std::function<bool(char kind, const std::string& payload)>& on_record);
// The error an error record ("<errno>\t<text>") carries: the system's text
// when the errno is known, with code 0 when the program did not know it.
Error capture_error(const std::string& payload);
// True for the errors that mean the capture program lacks its capability.
bool capture_privilege_errno(int err);

// Only members of this group may run the installed capture program.
inline constexpr const char* kCaptureGroup = "vextorin-capture";
// This user's standing in the capture group: listed in the group database,
// and holding the group in this session (which begins with the login).
struct CaptureGroupStanding {
  bool member = false;
  bool in_session = false;
};
CaptureGroupStanding capture_group_standing();
// A failed start of the capture program: a refusal (EACCES) says how this
// user gets to run it; other errors come back as they were.
Error capture_start_error(const Error& e, const CaptureGroupStanding& standing);

}  // namespace vx
