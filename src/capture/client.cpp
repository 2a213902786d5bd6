/*
 * Runs the capture program as a child process and turns its output into records, errors and advice
 * for the user. The run loop spawns the child, sends its input, then pulls records from a
 * buffering stream until the callback, the stream or the deadline ends it. The other functions
 * pick an interface, decode error payloads, and work out from the user's groups why a start was
 * refused.
 */
#include "capture/client.hpp"

#include <grp.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "capture/capture_wire.hpp"
#include "platform/capture_program.hpp"
#include "util/byte_reader.hpp"
#include "util/child.hpp"
#include "util/io.hpp"
#include "util/os_error.hpp"

namespace vx {

using Clock = std::chrono::steady_clock;

Result<std::optional<CaptureRecord>> RecordStream::next(int wait_ms) {
  for (;;) {
    // The program never writes more than this in one record: a longer one is
    // not its output, and waiting for its end could take 4 GiB.
    if (buf_.size() >= 5 && load_be32(buf_, 1) > capture_wire::kMaxPayload)
      return Error{"the capture program wrote a record longer than a frame can be"};
    // Buffered records go out before the next poll, so several that came in one read need no
    // further input, and those ahead of the end of the output are delivered before its error.
    if (auto record = take()) return record;
    pollfd pfd{fd_, POLLIN, 0};
    int r = ::poll(&pfd, 1, wait_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return std::optional<CaptureRecord>();
    char buf[65536];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return os_failure(errno);
    // Reached only when no whole record is buffered; one cut off by the end is not delivered.
    if (n == 0) return Error{"the capture program's output ended"};
    buf_.append(buf, static_cast<std::size_t>(n));
  }
}

std::optional<CaptureRecord> RecordStream::take() {
  if (buf_.size() < 5) return std::nullopt;
  std::uint32_t len = load_be32(buf_, 1);
  // The sum is made in size_t, since 5 + 0xFFFFFFFF in 32 bits would wrap to 4. A payload length
  // of 3 needs 8 buffered bytes; whatever follows them stays as the start of the next record.
  if (buf_.size() < 5 + std::size_t(len)) return std::nullopt;
  CaptureRecord record{buf_[0], buf_.substr(5, len)};
  buf_.erase(0, 5 + std::size_t(len));
  return record;
}

std::vector<CaptureInterface> capture_interfaces() {
  std::vector<CaptureInterface> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    CaptureInterface* entry = nullptr;
    // getifaddrs lists an interface once per address, so entries are merged by name. The pointer
    // is looked up anew each round because push_back may move the elements.
    for (auto& e : out)
      if (e.name == a->ifa_name) entry = &e;
    if (!entry) {
      out.push_back({a->ifa_name, false, (a->ifa_flags & IFF_UP) != 0, (a->ifa_flags & IFF_LOOPBACK) != 0});
      entry = &out.back();
    }
    // The link-layer address comes only with the AF_PACKET entry. Six bytes that are not all zero
    // count as a MAC, which leaves out loopback with its zero address.
    if (a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET) {
      auto* ll = reinterpret_cast<sockaddr_ll*>(a->ifa_addr);
      bool nonzero = false;
      for (int i = 0; i < ll->sll_halen && i < 8; ++i) nonzero = nonzero || ll->sll_addr[i] != 0;
      entry->has_mac = ll->sll_halen == 6 && nonzero;
    }
  }
  ::freeifaddrs(list);
  return out;
}

Result<std::string> choose_capture_interface(const std::vector<CaptureInterface>& all,
                                             const std::optional<std::string>& wanted) {
  for (const auto& i : all) {
    // A wanted name must match exactly and skips the state tests; otherwise the first interface
    // that passes them wins.
    if (wanted ? i.name == *wanted : (i.is_up && !i.is_loopback && i.has_mac)) return i.name;
  }
  std::string seen;
  for (const auto& i : all) {
    if (!seen.empty()) seen += "; ";
    seen += i.name + " (mac=" + (i.has_mac ? "true" : "false") + ")";
  }
  if (seen.empty()) seen = "none";
  return Error{"No suitable interface found for capture. Seen: " + seen};
}

Error capture_error(const std::string& payload) {
  auto tab = payload.find('\t');
  // "1\tx" gives 1 and the system's text replaces x; "0\tx" keeps x with code 0.
  int err = tab == std::string::npos ? 0 : std::atoi(payload.substr(0, tab).c_str());
  if (err > 0) return os_failure(err);
  return Error{tab == std::string::npos ? payload : payload.substr(tab + 1), err};
}

bool capture_privilege_errno(int err) { return err == EPERM || err == EACCES; }

CaptureGroupStanding capture_group_standing() {
  CaptureGroupStanding out;
  std::vector<char> buf(1 << 16);
  group g{}, *gp = nullptr;
  if (::getgrnam_r(kCaptureGroup, &g, buf.data(), buf.size(), &gp) != 0 || !gp) return out;
  gid_t gid = gp->gr_gid;
  // Copied out because gr_mem points into buf, which getpwuid_r below overwrites.
  std::vector<std::string> members;
  for (char** m = gp->gr_mem; m && *m; ++m) members.emplace_back(*m);
  passwd pw{}, *pwp = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &pwp) == 0 && pwp) {
    // A user's primary group comes from the passwd entry and need not appear in the group's member
    // list, so both are checked.
    out.member = pwp->pw_gid == gid;
    for (const auto& m : members) out.member = out.member || m == pwp->pw_name;
  }
  // The extra slot keeps the size above zero: with size 0, getgroups only returns the count and
  // fills nothing in.
  std::vector<gid_t> held(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)) + 1);
  int n = ::getgroups(static_cast<int>(held.size()), held.data());
  // getgroups may leave out the effective group, so it is compared separately.
  out.in_session = ::getegid() == gid;
  for (int i = 0; i < n; ++i) out.in_session = out.in_session || held[static_cast<std::size_t>(i)] == gid;
  return out;
}

Error capture_start_error(const Error& e, const CaptureGroupStanding& standing) {
  // Raw strings: the texts stay whole in the source, where the translations find them.
  if (e.code != EACCES || standing.in_session) return e;
  if (standing.member)
    return Error{
        R"(You were added to the group vextorin-capture after this session began: log out and back in, then start the capture again.)",
        0};
  return Error{
      R"(Only members of the group vextorin-capture may capture packets: choose "Grant packet capture access", or run "sudo usermod -aG vextorin-capture $USER" and log in again.)",
      EACCES};
}

Result<void> run_capture_program(
    const std::vector<std::string>& args, const std::string& input, std::chrono::milliseconds limit,
    const std::function<bool(char kind, const std::string& payload)>& on_record) {
  std::string program = capture_program_path();
  if (program.empty()) return os_failure(ENOENT);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  SpawnOptions opts;
  opts.in = Stdio::Pipe;
  opts.err = Stdio::Null;
  auto started = Child::spawn(argv, opts);
  if (!started) return started.error();
  auto child = std::move(*started);
  int in = child->take_stdin();
  // Small enough for the pipe: written whole before reading. A program that
  // ends without reading it still reports on its output, which decides.
  (void)write_all(in, input);
  ::close(in);
  int fd = child->take_stdout();
  RecordStream stream(fd);
  auto deadline = Clock::now() + limit;
  for (;;) {
    // Rounded up, so 0.4 ms left still waits 1 ms instead of ending the loop early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    // The end of the output is the program's last word: its records said how it went.
    auto record = stream.next(static_cast<int>(left));
    // A time-out gives an empty record, which is no failure: the loop goes round and the deadline
    // check ends it.
    if (!record || (*record && !on_record((*record)->kind, (*record)->payload))) break;
  }
  ::close(fd);
  child->kill_and_reap();
  // Success means only that the program was started; how the capture went is for the records to
  // say.
  return {};
}

}  // namespace vx
