// vextorin-cmdhost: the same core as the window, spoken over JSON lines.
//
//   in:  {"id": 7, "cmd": "start_ping", "args": {"options": {"host": "127.0.0.1"}}}
//   out: {"id": 7, "ok": <result>} | {"id": 7, "err": "<text>"}
//        {"event": "ping://data", "payload": <payload>}
//
// End of input stops every running stream, waits for the calls in flight
// (a lookup that only waits on the network gets a second more at most), and
// exits 0. --help tells this, --commands lists the command table.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "build_version.hpp"
#include "core/app.hpp"
#include "core/catalogue.hpp"
#include "core/dispatcher.hpp"
#include "core/std_fds.hpp"
#include "util/json.hpp"

namespace {

std::mutex out_mu;

void write_line(const std::string& line) {
  std::lock_guard lk(out_mu);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Several lines with one write and one flush.
void write_lines(const std::string& text) {
  std::lock_guard lk(out_mu);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

class LineSink : public vx::EventSink {
 public:
  bool deliver(const std::string& name, const std::string& payload) override {
    write_line("{\"event\":" + vx::dump_json(vx::Json(name)) + ",\"payload\":" + payload + "}");
    return true;
  }
  bool deliver_batch(const std::string& name, const std::vector<std::string>& payloads) override {
    std::string head = "{\"event\":" + vx::dump_json(vx::Json(name)) + ",\"payload\":";
    std::size_t size = 0;
    for (const auto& p : payloads) size += head.size() + p.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& p : payloads) {
      text += head;
      text += p;
      text += "}\n";
    }
    write_lines(text);
    return true;
  }
};

// Standard input as lines of at most kMaxLine bytes. A longer line is
// reported once, then skipped to its end without being kept.
class CallLines {
 public:
  static constexpr std::size_t kMaxLine = 16 * 1024 * 1024;
  enum class Got { Line, TooLong, End };

  Got next(std::string& line) {
    for (;;) {
      auto nl = buf_.find('\n', scan_);
      if (nl != std::string::npos) {
        if (!skipping_ && nl > kMaxLine) {
          buf_.erase(0, nl + 1);
          scan_ = 0;
          return Got::TooLong;
        }
        bool skipped = skipping_;
        if (!skipped) line.assign(buf_, 0, nl);
        buf_.erase(0, nl + 1);
        scan_ = 0;
        skipping_ = false;
        if (!skipped) return Got::Line;
        continue;
      }
      scan_ = buf_.size();
      if (!skipping_ && buf_.size() > kMaxLine) {
        skipping_ = true;
        drop();
        return Got::TooLong;
      }
      if (skipping_) drop();
      if (eof_) {
        if (skipping_ || buf_.empty()) return Got::End;
        line.swap(buf_);
        drop();
        return Got::Line;
      }
      char chunk[64 * 1024];
      ssize_t n = ::read(0, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        eof_ = true;
      else
        buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  void drop() {
    buf_.clear();
    scan_ = 0;
  }
  std::string buf_;
  std::size_t scan_ = 0;  // no newline before this
  bool skipping_ = false, eof_ = false;
};

constexpr const char* kUsage = R"(Usage: vextorin-cmdhost [--help | --version | --commands]

Runs every command of the program without a window, as JSON lines on
standard input and output. Each input line is one JSON object:
  {"id": <any JSON value>, "cmd": "<command>", "args": {<arguments>}}
("args" may be left out when the command takes none). Each call is answered
by one line with its id, in the order the calls finish:
  {"id": <id>, "ok": <result>}    or    {"id": <id>, "err": "<text>"}
A line that is no such object is answered with "id": null. Running tools
also write events, one per line:
  {"event": "<name>", "payload": <payload>}
A missing or wrong argument is answered
  "invalid args `<key>` for command `<command>`: <reason>".
End of input stops every running stream, waits for the calls in flight
and exits 0.

  --commands  lists every command: its name, "quick" (answers at once) or
              "task" (answers when it ends), and the tool it belongs to
  --version   prints the version

Example, one ping to this machine:
  echo '{"id":1,"cmd":"start_ping","args":{"options":{"host":"127.0.0.1","count":1}}}' | vextorin-cmdhost
)";

// The command table as the dispatcher holds it, by tool and then by name.
void print_commands(const vx::Catalogue& catalogue) {
  std::vector<const vx::CommandRow*> rows;
  for (const auto& name : catalogue.names()) rows.push_back(catalogue.find(name));
  std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) {
    return a->family != b->family ? a->family < b->family : a->name < b->name;
  });
  std::string text;
  for (const auto* row : rows) {
    std::string name = row->name;
    name.resize(std::max<std::size_t>(name.size() + 1, vx::Catalogue::kMaxName + 1), ' ');
    text += name + (row->kind == vx::CommandKind::Quick ? "quick  " : "task   ") + row->family + "\n";
  }
  write_lines(text);
}

std::mutex flight_mu;
std::condition_variable flight_cv;
std::size_t in_flight = 0;
std::size_t lookups_in_flight = 0;
// How long a host whose input has ended still waits for lookups.
constexpr auto kLookupGrace = std::chrono::seconds(1);

}  // namespace

VX_REOPEN_STD_FDS_AT_START

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::string_view option = argc > 1 ? argv[1] : "";
  if (argc > 2 || (argc == 2 && option != "--help" && option != "-h" && option != "--version" &&
                   option != "--commands")) {
    std::fprintf(stderr, "vextorin-cmdhost: unknown option %s\n%s", argv[argc > 2 ? 2 : 1], kUsage);
    return 2;
  }
  if (option == "--help" || option == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (option == "--version") {
    std::printf("vextorin-cmdhost %s\n", VX_VERSION);
    return 0;
  }
  vx::Catalogue catalogue;
  vx::register_all_commands(catalogue);
  if (option == "--commands") {
    print_commands(catalogue);
    return 0;
  }
  auto app = vx::make_app(catalogue, std::make_shared<LineSink>());
  vx::Dispatcher dispatcher(app, catalogue);

  std::string line;
  CallLines lines;
  for (CallLines::Got got; (got = lines.next(line)) != CallLines::Got::End;) {
    if (got == CallLines::Got::TooLong) {
      write_line(R"({"id":null,"err":"command too long"})");
      continue;
    }
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto parsed = vx::parse_json(line);
    if (!parsed) {
      write_line(R"({"id":null,"err":)" + vx::dump_json(vx::Json("not JSON: " + parsed.error().text)) + "}");
      continue;
    }
    const vx::Json& msg = parsed->value;
    const char* why = nullptr;
    if (!msg.is_object())
      why = "a call must be a JSON object";
    else if (!msg.contains("id"))
      why = "a call needs an \"id\"";
    else if (!msg.contains("cmd") || !msg["cmd"].is_string())
      why = "a call needs \"cmd\" as a string";
    else if (msg.contains("args") && !msg["args"].is_object() && !msg["args"].is_null())
      why = "\"args\" must be an object";
    if (why) {
      write_line(R"({"id":null,"err":)" + vx::dump_json(vx::Json(why)) + "}");
      continue;
    }
    vx::CommandCall call;
    call.name = msg["cmd"].get<std::string>();
    call.payload = msg.contains("args") && msg["args"].is_object() ? msg["args"] : vx::Json::object();
    if (auto taken = vx::take_duplicate_keys(parsed->duplicate_keys, call); !taken) {
      write_line(R"({"id":null,"err":)" + vx::dump_json(vx::Json(taken.error().text)) + "}");
      continue;
    }
    std::string id = vx::dump_json(msg["id"]);
    const vx::CommandRow* row = catalogue.find(call.name);
    const bool lookup = row && row->lookup_only;
    {
      std::lock_guard lk(flight_mu);
      ++(lookup ? lookups_in_flight : in_flight);
    }
    call.responder = [id, lookup](vx::Answer a) {
      if (a.ok)
        write_line("{\"id\":" + id + ",\"ok\":" + vx::dump_json(a.value) + "}");
      else
        write_line("{\"id\":" + id + ",\"err\":" + vx::dump_json(vx::Json(a.error)) + "}");
      std::lock_guard lk(flight_mu);
      if (--(lookup ? lookups_in_flight : in_flight) == 0) flight_cv.notify_all();
    };
    dispatcher.dispatch(std::move(call));
  }

  // End of input: stop what streams or serves, then let the calls finish.
  for (const char* stop : {"stop_ping", "stop_traceroute", "stop_mtr", "stop_discovery", "tftp_stop",
                           "syslog_stop", "beam_stop_share", "beam_stop_listening", "terminal_end_all"}) {
    if (const auto* row = catalogue.find(stop)) {
      vx::CommandCall c;
      c.name = stop;
      (void)vx::run_command(app, *row, c);
    }
  }
  {
    std::unique_lock lk(flight_mu);
    flight_cv.wait(lk, [] { return in_flight == 0; });
    flight_cv.wait_for(lk, kLookupGrace, [] { return lookups_in_flight == 0; });
  }
  std::fflush(stdout);
  ::_exit(0);
}
