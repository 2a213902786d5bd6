// vextorin-cmdhost: the same core as the window, spoken over JSON lines.
//
//   in:  {"id": 7, "cmd": "start_ping", "args": {"options": {"host": "127.0.0.1"}}}
//   out: {"id": 7, "ok": <result>} | {"id": 7, "err": "<text>"}
//        {"event": "ping://data", "payload": <payload>}
//
// End of input, SIGTERM, SIGINT or SIGHUP stops every running stream and
// session, gives the calls in flight a second, answers those still running
// with an error, and exits. --help tells this, --commands lists the command
// table with each command's arguments.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "build_version.hpp"
#include "core/app.hpp"
#include "core/catalogue.hpp"
#include "core/dispatcher.hpp"
#include "core/runtime.hpp"
#include "core/std_fds.hpp"
#include "line_out.hpp"
#include "util/json.hpp"
#include "util/open_files.hpp"

namespace {

// Every line the host writes once it serves calls.
vx::cmdhost::LineOut out;

void write_line(const std::string& line) { out.push(line + "\n"); }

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
    out.push(std::move(text));
    return true;
  }
};

// The signals that end the host as end of input does; the handler only
// makes a pipe readable, which the reading loop and the output both watch
// (it is never read, so each sees it).
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
int wake_pipe[2] = {-1, -1};
volatile std::sig_atomic_t end_signal = 0;

void on_end_signal(int sig) {
  // A second signal ends the process at once.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  for (int s : kEndSignals) ::sigaction(s, &dfl, nullptr);
  end_signal = sig;
  unsigned char b = 1;
  int saved = errno;
  (void)!::write(wake_pipe[1], &b, 1);
  errno = saved;
}

bool catch_end_signals() {
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction sa = {};
  sa.sa_handler = on_end_signal;
  sa.sa_flags = SA_RESTART;
  ::sigemptyset(&sa.sa_mask);
  for (int s : kEndSignals)
    if (::sigaction(s, &sa, nullptr) != 0) return false;
  // Callers waiting for room in the output stop waiting at a signal, so the
  // host ends whatever its reader does.
  vx::Runtime::get().spawn_long([] {
    pollfd p = {wake_pipe[0], POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    out.ending();
  });
  return true;
}

// Standard input as lines of at most kMaxLine bytes. A longer line is
// reported once, then skipped to its end without being kept. At a signal,
// what the sender had already written is taken in and its whole lines are
// served before the signal is reported.
class CallLines {
 public:
  static constexpr std::size_t kMaxLine = 16 * 1024 * 1024;
  enum class Got { Line, TooLong, End, Signal };
  int signal() const { return signal_; }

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
      // A line cut short by the signal is not a call.
      if (signal_) return Got::Signal;
      if (eof_) {
        if (skipping_ || buf_.empty()) return Got::End;
        line.swap(buf_);
        drop();
        return Got::Line;
      }
      pollfd fds[2] = {{0, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        eof_ = true;
        continue;
      }
      if (fds[1].revents & POLLIN) {
        signal_ = end_signal;
        take_waiting();
        continue;
      }
      if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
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
  // What standard input holds now, without waiting for more.
  void take_waiting() {
    int waiting = 0;
    if (eof_ || ::ioctl(0, FIONREAD, &waiting) != 0 || waiting <= 0) return;
    std::size_t left = std::min<std::size_t>(static_cast<std::size_t>(waiting), kMaxLine);
    char chunk[64 * 1024];
    while (left > 0) {
      ssize_t n = ::read(0, chunk, std::min(left, sizeof chunk));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      buf_.append(chunk, static_cast<std::size_t>(n));
      left -= static_cast<std::size_t>(n);
    }
  }
  std::string buf_;
  std::size_t scan_ = 0;  // no newline before this
  bool skipping_ = false, eof_ = false;
  int signal_ = 0;
};

// "$0" stands for the program as it was started (build/bin/vextorin-cmdhost
// from a checkout), so the examples paste as they stand where --help ran.
constexpr const char* kUsage = R"(Usage: $0 [--help | --version | --commands]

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
End of input stops every stream and session, answers each call still running
after one more second with "input ended before the call finished", and exits 0
(SIGTERM, SIGINT and SIGHUP do the same, then end the host by that signal).

  --commands  lists every command: its name; "quick" (answers at once),
              "task" (answers when it ends) or "stream" (answers once started,
              then writes events until stopped); its tool; its arguments
  --version   prints the version

Examples:
  A quick command; prints {"id":1,"ok":[22,80,81,82]}:
    echo '{"id":1,"cmd":"parse_ports_spec","args":{"spec":"22,80-82"}}' | $0
  A stream, its input held open for three seconds to see its events (ping://data
  lines, then ping://stopped):
    { echo '{"id":1,"cmd":"start_ping","args":{"options":{"host":"127.0.0.1","count":2}}}'; sleep 3; } | $0
)";

// The program's path as a shell reads it back: quoted when it holds more
// than letters, digits and ./_+-.
std::string usage(std::string_view self) {
  std::string path(self);
  if (path.empty() ||
      path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789./_+-") !=
          std::string::npos) {
    path = "'";
    for (char c : self) path += c == '\'' ? std::string("'\\''") : std::string(1, c);
    path += "'";
  }
  std::string text = kUsage;
  for (auto at = text.find("$0"); at != std::string::npos; at = text.find("$0", at + path.size()))
    text.replace(at, 2, path);
  return text;
}

const char* kind_word(const vx::CommandRow& row) {
  if (row.streams) return "stream";
  return row.kind == vx::CommandKind::Quick ? "quick" : "task";
}

// The command table as the dispatcher holds it, by tool and then by name,
// with the arguments the commands read.
void print_commands(const vx::Catalogue& catalogue) {
  std::vector<const vx::CommandRow*> rows;
  std::size_t family_width = 0;
  for (const auto& name : catalogue.names()) {
    rows.push_back(catalogue.find(name));
    family_width = std::max(family_width, rows.back()->family.size());
  }
  std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) {
    return a->family != b->family ? a->family < b->family : a->name < b->name;
  });
  auto pad = [](std::string s, std::size_t width) {
    s.resize(std::max(s.size() + 1, width + 1), ' ');
    return s;
  };
  std::string text;
  for (const auto* row : rows) {
    std::string line =
        pad(row->name, vx::Catalogue::kMaxName) + pad(kind_word(*row), 6) + pad(row->family, family_width);
    for (std::size_t i = 0; i < row->args.size(); ++i)
      line += (i ? ", " : "") + row->args[i].name + ": " + vx::describe_arg(row->args[i]);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Calls not answered yet. `answered` is read and set by the output as the
// line is queued, so a call gets exactly one answer line.
struct Flight {
  std::string id;
  bool answered = false;
};
std::mutex flight_mu;
std::condition_variable flight_cv;
std::map<std::uint64_t, std::shared_ptr<Flight>> flights;

void answer_line(Flight& f, const vx::Answer& a) {
  std::string line =
      "{\"id\":" + f.id +
      (a.ok ? ",\"ok\":" + vx::dump_json(a.value) : ",\"err\":" + vx::dump_json(vx::Json(a.error))) + "}\n";
  out.push(std::move(line), &f.answered);
}

// How long calls in flight still get once input has ended, and how long the
// stops (sessions closing, servers ending) may take at most.
constexpr auto kCallGrace = std::chrono::seconds(1);
constexpr auto kStopLimit = std::chrono::seconds(3);
// How long the lines still queued after a signal may take to be read.
constexpr auto kSignalFlushLimit = std::chrono::seconds(2);

// The command that stops what `name` starts, when the table marks it as a
// stream (a stream, a server, a session).
const std::string* stop_of(const vx::Catalogue& catalogue, const std::string& name) {
  const vx::CommandRow* row = catalogue.find(name);
  if (!row || !row->streams || row->stop.empty() || !catalogue.find(row->stop)) return nullptr;
  return &row->stop;
}

// End of input: stop what was started that streams, serves or holds a
// session (each stop once), give the calls a second, answer the rest, and
// wait for the stops to be done.
void finish(const vx::Dispatcher& dispatcher, const std::vector<std::string>& started_stops) {
  const auto ended = std::chrono::steady_clock::now();
  auto stops = std::make_shared<std::size_t>(0);
  for (const auto& stop : started_stops) {
    vx::CommandCall c;
    c.name = stop;
    {
      std::lock_guard lk(flight_mu);
      ++*stops;
    }
    c.responder = [stops](vx::Answer) {
      std::lock_guard lk(flight_mu);
      if (--*stops == 0) flight_cv.notify_all();
    };
    dispatcher.dispatch(std::move(c));
  }
  std::unique_lock lk(flight_mu);
  flight_cv.wait_until(lk, ended + kCallGrace, [] { return flights.empty(); });
  {
    const vx::Answer late = vx::Answer::failure("input ended before the call finished");
    for (auto& [_, f] : flights) answer_line(*f, late);
  }
  flight_cv.wait_until(lk, ended + kStopLimit, [&] { return *stops == 0; });
}

}  // namespace

VX_REOPEN_STD_FDS_AT_START

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  vx::raise_open_file_limit();
  std::string_view option = argc > 1 ? argv[1] : "";
  if (argc > 2 || (argc == 2 && option != "--help" && option != "-h" && option != "--version" &&
                   option != "--commands")) {
    std::fprintf(stderr, "vextorin-cmdhost: unknown option %s\n%s", argv[argc > 2 ? 2 : 1],
                 usage(argv[0]).c_str());
    return 2;
  }
  if (option == "--help" || option == "-h") {
    std::fputs(usage(argv[0]).c_str(), stdout);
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
  if (!catch_end_signals()) {
    std::perror("vextorin-cmdhost: cannot catch signals");
    return 1;
  }
  out.start();
  auto app = vx::make_app(catalogue, std::make_shared<LineSink>());
  vx::Dispatcher dispatcher(app, catalogue);

  std::string line;
  CallLines lines;
  std::uint64_t next_flight = 0;
  CallLines::Got got;
  std::vector<std::string> started_stops;  // what end of input must stop
  while ((got = lines.next(line)) != CallLines::Got::End && got != CallLines::Got::Signal) {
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
    if (const std::string* stop = stop_of(dispatcher.catalogue(), call.name);
        stop && std::find(started_stops.begin(), started_stops.end(), *stop) == started_stops.end())
      started_stops.push_back(*stop);
    call.payload = msg.contains("args") && msg["args"].is_object() ? msg["args"] : vx::Json::object();
    if (auto taken = vx::take_duplicate_keys(parsed->duplicate_keys, call); !taken) {
      write_line(R"({"id":null,"err":)" + vx::dump_json(vx::Json(taken.error().text)) + "}");
      continue;
    }
    auto flight = std::make_shared<Flight>();
    flight->id = vx::dump_json(msg["id"]);
    const std::uint64_t seq = next_flight++;
    {
      std::lock_guard lk(flight_mu);
      flights.emplace(seq, flight);
    }
    call.responder = [flight, seq](vx::Answer a) {
      answer_line(*flight, a);
      std::lock_guard lk(flight_mu);
      flights.erase(seq);
      if (flights.empty()) flight_cv.notify_all();
    };
    dispatcher.dispatch(std::move(call));
  }

  finish(dispatcher, started_stops);
  if (got == CallLines::Got::Signal) {
    // What the reader takes within a moment, then ended by the signal, as
    // the caller asked; its handler is the default again.
    out.wait_drained(std::chrono::steady_clock::now() + kSignalFlushLimit);
    ::raise(lines.signal());
  }
  // Everything is written, unless a signal comes first.
  if (!out.wait_drained() && end_signal) ::raise(end_signal);
  ::_exit(0);
}
