#include "ping/ping.hpp"

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "core/events.hpp"
#include "stream/child_run.hpp"
#include "util/child.hpp"
#include "util/host_field.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

PingOptions read_options(Invocation& inv) {
  auto r = command_arg_record(inv, "options", "PingOptions");
  PingOptions o;
  o.host = r.string("host", Nul::Refused);
  o.count = r.optional_u32("count");
  o.packetSize = r.optional_u32("packetSize");
  return o;
}

// The host as ping is given it: its wire form, so the program never reads
// an international name by a locale of its own.
Result<std::string> check_host(const std::string& host, const char* empty_text) {
  if (host.empty()) return Error{empty_text};
  if (looks_like_option(host)) return Error{"Host must not begin with \"-\""};
  // ping reaches a link-local address through the zone it names.
  return host_field(host, {.zone = true});
}

Prepared start_ping_prelude(Invocation& inv) {
  auto& manager = inv.state<PingManager>();
  auto opts = read_options(inv);
  std::string host = trim(opts.host);
  if (!check_host(host, "")) return nullptr;
  auto run = std::make_shared<PreparedRun>(PreparedRun{begin_run(manager.stream)});
  Prepared p(run);
  p.abandoned = abandon_run(manager.stream, run->token);
  return p;
}

Json start_ping(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& manager = inv.state<PingManager>();
  PingOptions opts = read_options(inv);
  opts.host = trim(opts.host);
  opts.host = value_or_throw(check_host(opts.host, "Host is required"));
  auto prepared = inv.prepared<PreparedRun>();
  RunToken token = prepared ? prepared->token : begin_run(manager.stream);
  StartingRun starting(manager.stream, token);
  const std::uint64_t run = token.run_id;

  ChildRunSpec spec;
  spec.argv = ping_arguments(opts);
  spec.path = inv.setting<ProgramPath>().folders;
  spec.start_error_prefix = "Failed to start ping: ";
  // Each event names its run, so the page can leave out one it no longer shows.
  auto emit_line = [app, run](const std::string& line) {
    if (!is_valid_utf8(line)) return;
    Json payload{{"line", line}, {"run", run}};
    if (auto seq = parse_unanswered(line)) payload["unanswered"] = *seq;
    (void)emit_event_value(*app, "ping://data", payload);
  };
  // On a pipe ping holds its lines back until it ends; on a terminal it
  // writes each one as it prints it, its complaints included.
  spec.terminal = true;
  spec.on_stdout = emit_line;
  spec.on_natural_end = [app, run] { (void)emit_event_value(*app, "ping://stopped", Json{{"run", run}}); };
  value_or_throw(start_child_run(manager.child, token, spec));
  starting.started();
  return Json{{"run", run}};
}

// Interrupted, ping prints its statistics and ends; the run's end event
// follows them. One that has not ended after this is killed.
constexpr std::chrono::milliseconds kStopGrace{2000};

Json stop_ping(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& manager = inv.state<PingManager>();
  // A run with no program left to tell its end (stopped before it started,
  // or one whose end could not be told otherwise) is told here.
  // With nothing live, there is no end to tell.
  auto found = interrupt_child_run(manager.stream, manager.child, SIGINT, kStopGrace);
  if (found.what == Interrupted::no_child)
    (void)emit_event_value(*app, "ping://stopped", Json{{"run", found.run}});
  return Json{{"stopped", found.what != Interrupted::idle}};
}

Json ping_check(Invocation& inv) {
  std::string host = trim(command_arg_string(inv, "host", Nul::Refused));
  host = value_or_throw(check_host(host, "Host is empty"));
  auto started = std::chrono::steady_clock::now();
  // Linux ping: -W is the wait for a reply (the other system's -t).
  auto res = run_capture({"ping", "-c", "1", "-W", "3", host}, std::chrono::seconds(5), nullptr,
                         inv.setting<ProgramPath>().folders);
  if (res.spawn_error) throw CommandError("Failed to execute ping: " + os_error_text(res.spawn_error));
  if (res.timed_out) throw CommandError("Ping timed out");
  if (res.exit_code() != 0) throw CommandError("Ping failed");
  double elapsed_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  if (auto t = parse_ping_time(res.out)) return *t;
  return elapsed_ms;
}

}  // namespace

std::vector<std::string> ping_arguments(const PingOptions& o) {
  // -O: a probe left unanswered is told as its reply would have been.
  std::vector<std::string> argv{"ping", "-O"};
  if (o.count) {
    argv.push_back("-c");
    argv.push_back(std::to_string(*o.count));
  }
  if (o.packetSize) {
    argv.push_back("-s");
    argv.push_back(std::to_string(*o.packetSize));
  }
  argv.push_back(o.host);
  return argv;
}

std::optional<double> parse_ping_time(const std::string& output) {
  std::string lower = to_lower_ascii(sanitize_utf8(output));
  auto pos = lower.find("time=");
  if (pos == std::string::npos) pos = lower.find("time<");
  if (pos == std::string::npos) return std::nullopt;
  std::size_t start = pos + 5, end = start;
  while (end < lower.size() && (std::isdigit(static_cast<unsigned char>(lower[end])) || lower[end] == '.'))
    ++end;
  std::string num = lower.substr(start, end - start);
  if (num.empty()) return std::nullopt;
  char* stop = nullptr;
  double v = std::strtod(num.c_str(), &stop);
  if (stop != num.c_str() + num.size()) return std::nullopt;
  return v;
}

std::optional<std::uint32_t> parse_unanswered(const std::string& line) {
  static constexpr std::string_view kLead = "no answer yet for icmp_seq=";
  if (line.rfind(kLead, 0) != 0) return std::nullopt;
  std::string_view digits = std::string_view(line).substr(kLead.size());
  std::uint32_t seq = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seq);
  if (ec != std::errc{} || end == digits.data() || end != digits.data() + digits.size()) return std::nullopt;
  return seq;
}

void register_ping_commands(Catalogue& c) {
  c.state<PingManager>();
  c.task("start_ping", start_ping_prelude, start_ping)
      .args({arg::record("options", "PingOptions",
                         {arg::text("host"), arg::opt(arg::u32("count")), arg::opt(arg::u32("packetSize"))})})
      .streams("stop_ping");
  c.quick("stop_ping", stop_ping);
  c.task("ping_check", ping_check).args({arg::text("host")});
}

}  // namespace vx
