// Traceroute runs: the system program as a streamed child, one event per hop line.
#include "traceroute/traceroute.hpp"

#include <arpa/inet.h>
#include <netdb.h>

#include <mutex>
#include <optional>

#include "core/call.hpp"
#include "core/events.hpp"
#include "core/resolve.hpp"
#include "stream/child_run.hpp"
#include "traceroute/hop_json.hpp"
#include "traceroute/hop_line.hpp"
#include "util/deadline.hpp"
#include "util/host_field.hpp"
#include "util/json.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

std::string read_host(Invocation& inv) {
  auto r = command_arg_record(inv, "options", "TracerouteOptions");
  return trim(r.string("host", Nul::Refused));
}

constexpr std::chrono::seconds kResolveLimit{5};
// The program reaches a link-local address through the zone it names.
constexpr HostUse kTracerouteHost{.zone = true};
constexpr std::size_t kErrorTextLimit = 2048;

addrinfo lookup_hints() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  return hints;
}

// The host as an address: a literal as it stands, a name looked up within
// a limit counted from the call, so the program never waits on a silent
// name server.
std::string resolve_host(const std::string& host, std::chrono::steady_clock::time_point asked,
                         PendingLookup* started) {
  addrinfo hints = lookup_hints();
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* literal = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &literal) == 0) {
    ::freeaddrinfo(literal);
    return host;
  }
  const Deadline deadline(kResolveLimit, asked);
  // Read in place: a stop may give the started lookup up meanwhile.
  std::optional<PendingLookup> own;
  PendingLookup& pending =
      started ? *started : own.emplace(start_lookup("traceroute", host, "0", lookup_hints()));
  Lookup found = pending.wait_until(deadline.at());
  if (found.timed_out)
    throw CommandError("Could not resolve " + quoted_prefix(host) + " within " + deadline.limit_text());
  if (!found.ok()) {
    std::string why = found.rc == EAI_SYSTEM ? os_error_text(found.sys_errno) : lookup_error_words(found.rc);
    throw CommandError("Could not resolve '" + quoted_prefix(host) + "': " + why);
  }
  std::string v6;
  for (addrinfo* a = found.list.get(); a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ai_family == AF_INET) {
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
      return text;  // the program's own first choice
    }
    if (a->ai_family == AF_INET6 && v6.empty() &&
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof text))
      v6 = text;
  }
  if (v6.empty()) throw CommandError("No addresses found for '" + quoted_prefix(host) + "'");
  return v6;
}

// What the program printed on its error output, for a run that ends
// without a hop: that text is the run's error.
struct RunErrors {
  std::mutex mu;
  std::string text;
  bool hops = false;
};

// The run begins at dispatch, so a stop sent right after the start always
// finds it, and its name lookup starts there too.
Prepared start_traceroute_prelude(Invocation& inv) {
  auto& manager = inv.state<TracerouteManager>();
  std::string host = read_host(inv);
  if (host.empty() || looks_like_option(host) || !host_field(host, kTracerouteHost)) return nullptr;
  auto run = std::make_shared<PreparedRun>(PreparedRun{begin_run(manager.stream)});
  Prepared p =
      lookup_prelude("traceroute", std::move(host), "0", lookup_hints(), inv.asked() + kResolveLimit, run);
  p.abandoned = abandon_run(manager.stream, run->token);
  manager.lookup.hold(p);
  return p;
}

Json start_traceroute(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& manager = inv.state<TracerouteManager>();
  std::string host = read_host(inv);
  if (host.empty()) throw CommandError("Host is required");
  if (looks_like_option(host)) throw CommandError("Host must not begin with \"-\"");
  value_or_throw(host_field(host, kTracerouteHost));
  auto prepared = inv.prepared<PreparedLookup>();
  auto run = prepared ? std::static_pointer_cast<PreparedRun>(prepared->extra) : nullptr;
  RunToken token = run ? run->token : begin_run(manager.stream);
  StartingRun starting(manager.stream, token);
  const std::uint64_t run_id = token.run_id;
  const Json answer{{"run", run_id}};
  // Stopped or replaced while its name was looked up: the run ends here
  // (a stop has told its end).
  if (!token.live()) return answer;

  std::string address = resolve_host(host, inv.asked(), prepared ? &prepared->lookup() : nullptr);
  if (!token.live()) return answer;

  ChildRunSpec spec;
  spec.argv = {"traceroute", address};
  spec.path = inv.setting<ProgramPath>().folders;
  spec.start_error_prefix = "Failed to start traceroute: ";
  auto errors = std::make_shared<RunErrors>();
  // Each event names its run, so the page can leave out one it no longer shows.
  spec.on_stdout = [app, errors, run_id](const std::string& line) {
    if (!is_valid_utf8(line)) return;
    if (auto hop = parse_hop_line(line)) {
      {
        std::lock_guard lk(errors->mu);
        errors->hops = true;
      }
      Json payload = hop_to_json(*hop);
      payload["run"] = run_id;
      (void)emit_event_value(*app, "traceroute://update", payload);
    }
  };
  // Read to the end whatever its size (a chatty child never stalls on a
  // full pipe); only the first part is kept.
  spec.on_stderr = [errors](const std::string& line) {
    std::string t = trim(line);
    std::lock_guard lk(errors->mu);
    if (t.empty() || errors->text.size() + t.size() >= kErrorTextLimit || !is_valid_utf8(t)) return;
    if (!errors->text.empty()) errors->text += "\n";
    errors->text += t;
  };
  spec.on_natural_end = [app, errors, run_id] {
    std::string message;
    {
      std::lock_guard lk(errors->mu);
      if (!errors->hops) message = errors->text;
    }
    if (!message.empty())
      (void)emit_event_value(*app, "traceroute://error", Json{{"message", message}, {"run", run_id}});
    (void)emit_event_value(*app, "traceroute://stopped", Json{{"run", run_id}});
  };
  value_or_throw(start_child_run(manager.child, token, spec));
  starting.started();
  return answer;
}

Json stop_traceroute(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& manager = inv.state<TracerouteManager>();
  StoppedRun stopped = stop_child_run(manager.stream, *manager.child);
  manager.lookup.give_up();
  // The run's end is told once: here, unless its program's end was told
  // first, when there was nothing left to stop.
  const bool told = claim_end(stopped.end);
  if (told) (void)emit_event_value(*app, "traceroute://stopped", Json{{"run", stopped.run}});
  return Json{{"stopped", told}};
}

}  // namespace

void register_traceroute_commands(Catalogue& c) {
  c.state<TracerouteManager>();
  c.task("start_traceroute", start_traceroute_prelude, start_traceroute)
      .args({arg::record("options", "TracerouteOptions", {arg::text("host")})})
      .streams("stop_traceroute");
  c.quick("stop_traceroute", stop_traceroute);
}

}  // namespace vx
