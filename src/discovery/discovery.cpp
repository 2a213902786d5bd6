#include "discovery/discovery.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "core/catalogue.hpp"
#include "core/events.hpp"
#include "discovery/capture_wire.hpp"
#include "discovery/neighbor.hpp"
#include "discovery/neighbor_json.hpp"
#include "platform/capture_program.hpp"
#include "util/byte_reader.hpp"
#include "util/child.hpp"
#include "util/io.hpp"

namespace vx {

namespace {

void emit_error(const App& app, const RunToken& tok, const std::string& message, bool flag) {
  if (tok.current()) emit_event_value(app, "discovery://error", discovery_error_payload(message, flag));
}

bool privilege_errno(int err) { return err == EPERM || err == ENOENT || err == EACCES; }

using Clock = std::chrono::steady_clock;

// Reads records from the capture program's output.
class RecordStream {
 public:
  explicit RecordStream(int fd) : fd_(fd) {}
  // 1: a record is ready, 0: wait ended without one, -1: the stream ended.
  int next(char& kind, std::string& payload, int wait_ms) {
    for (;;) {
      if (take(kind, payload)) return 1;
      pollfd pfd{fd_, POLLIN, 0};
      int r = ::poll(&pfd, 1, wait_ms);
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return 0;
      char buf[65536];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return -1;
      buf_.append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  bool take(char& kind, std::string& payload) {
    if (buf_.size() < 5) return false;
    std::uint32_t len = load_be32(buf_, 1);
    if (buf_.size() < 5 + std::size_t(len)) return false;
    kind = buf_[0];
    payload.assign(buf_, 5, len);
    buf_.erase(0, 5 + std::size_t(len));
    return true;
  }
  int fd_;
  std::string buf_;
};

// "<errno>\t<text>" from the capture program: the OS error form when known.
void report_capture_error(const App& app, const RunToken& tok, const std::string& payload) {
  std::string text;
  int err = capture_error(payload, &text);
  emit_error(app, tok, text, privilege_errno(err));
}

void discovery_capture_thread(AppHandle app, std::optional<std::string> wanted, RunToken tok) {
  std::string message;
  auto chosen = choose_capture_interface(capture_interfaces(), wanted, &message);
  if (!chosen) {
    emit_error(*app, tok, message, false);
    return;
  }
  std::string program = capture_program_path();
  if (program.empty()) {
    emit_error(*app, tok, "The capture program vextorin-capture was not found next to the application",
               false);
    return;
  }
  int err = 0;
  SpawnOptions opts;
  opts.err = Stdio::Null;
  auto child = Child::spawn({program, *chosen}, opts, &err);
  if (!child) {
    emit_error(*app, tok, os_error_text(err), privilege_errno(err));
    return;
  }
  int fd = child->take_stdout();
  RecordStream in(fd);
  char kind = 0;
  std::string payload;
  // Opening the device: the program answers with listening or an error.
  for (;;) {
    int r = in.next(kind, payload, 500);
    if (r == 0) continue;
    if (r < 0 || kind == capture_wire::kError) {
      if (r < 0)
        emit_error(*app, tok, "The capture program ended before listening", false);
      else
        report_capture_error(*app, tok, payload);
      ::close(fd);
      child->kill_and_reap();
      return;
    }
    if (kind == capture_wire::kListening) break;
  }
  if (tok.current()) emit_string_event(*app, "discovery://listening", *chosen);
  while (!tok.stopped()) {
    int r = in.next(kind, payload, 500);
    if (r == 0) continue;
    if (r < 0) {
      emit_error(*app, tok, "The capture program ended unexpectedly", false);
      break;
    }
    if (kind == capture_wire::kError) {
      report_capture_error(*app, tok, payload);
      break;
    }
    if (kind != capture_wire::kFrame) continue;
    auto n = decode_frame(ByteView(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
    if (n && tok.current()) emit_event_value(*app, "discovery://neighbor", neighbor_json(*n));
  }
  if (tok.current()) emit_empty_event(*app, "discovery://stopped");
  ::close(fd);
  child->kill_and_reap();
}

Json start_discovery(Invocation& inv) {
  auto& manager = inv.state<DiscoveryManager>("manager");
  auto wanted = command_arg_optional_string(inv, "interface", Nul::Refused);
  AppHandle app = command_arg_app_handle(inv);
  RunToken tok{make_stop_flag(), manager.stream.generation, 0};
  tok.run_id = begin_stream(manager.stream, tok.stop);
  std::thread(discovery_capture_thread, app, wanted, tok).detach();
  return nullptr;
}

Json stop_discovery(Invocation& inv) {
  stop_stream(inv.state<DiscoveryManager>("manager").stream);
  return nullptr;
}

}  // namespace

std::vector<CaptureInterface> capture_interfaces() {
  std::vector<CaptureInterface> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    CaptureInterface* entry = nullptr;
    for (auto& e : out)
      if (e.name == a->ifa_name) entry = &e;
    if (!entry) {
      out.push_back({a->ifa_name, false, (a->ifa_flags & IFF_UP) != 0, (a->ifa_flags & IFF_LOOPBACK) != 0});
      entry = &out.back();
    }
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

std::optional<std::string> choose_capture_interface(const std::vector<CaptureInterface>& all,
                                                    const std::optional<std::string>& wanted,
                                                    std::string* message) {
  for (const auto& i : all) {
    if (wanted ? i.name == *wanted : (i.is_up && !i.is_loopback && i.has_mac)) return i.name;
  }
  std::string seen;
  for (const auto& i : all) {
    if (!seen.empty()) seen += "; ";
    seen += i.name + " (mac=" + (i.has_mac ? "true" : "false") + ")";
  }
  if (seen.empty()) seen = "none";
  *message = "No suitable interface found for capture. Seen: " + seen;
  return std::nullopt;
}

int capture_error(const std::string& payload, std::string* text) {
  auto tab = payload.find('\t');
  int err = tab == std::string::npos ? 0 : std::atoi(payload.substr(0, tab).c_str());
  *text = tab == std::string::npos ? payload : payload.substr(tab + 1);
  if (err > 0) *text = os_error_text(err);
  return err;
}

bool capture_privilege_errno(int err) { return err == EPERM || err == EACCES; }

int run_capture_program(const std::vector<std::string>& args, const std::string& input,
                        std::chrono::milliseconds limit,
                        const std::function<bool(char kind, const std::string& payload)>& on_record) {
  std::string program = capture_program_path();
  if (program.empty()) return ENOENT;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  SpawnOptions opts;
  opts.in = Stdio::Pipe;
  opts.err = Stdio::Null;
  int err = 0;
  auto child = Child::spawn(argv, opts, &err);
  if (!child) return err;
  int in = child->take_stdin();
  // Small enough for the pipe: written whole before reading.
  write_all(in, input);
  ::close(in);
  int fd = child->take_stdout();
  RecordStream stream(fd);
  auto deadline = Clock::now() + limit;
  char kind = 0;
  std::string payload;
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    int r = stream.next(kind, payload, static_cast<int>(left));
    if (r < 0 || (r > 0 && !on_record(kind, payload))) break;
  }
  ::close(fd);
  child->kill_and_reap();
  return 0;
}

void register_discovery_commands(Catalogue& c) {
  c.state<DiscoveryManager>();
  c.quick("start_discovery", start_discovery);
  c.quick("stop_discovery", stop_discovery);
}

}  // namespace vx
