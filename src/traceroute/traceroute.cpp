// Traceroute runs: the system program as a streamed child, one event per hop line.
#include "traceroute/traceroute.hpp"

#include "core/call.hpp"
#include "core/events.hpp"
#include "stream/child_run.hpp"
#include "traceroute/hop_json.hpp"
#include "traceroute/hop_line.hpp"
#include "util/json.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

std::string read_host(Invocation& inv) {
  auto r = command_arg_record(inv, "options", "TracerouteOptions");
  return trim(r.string("host", Nul::Refused));
}

std::shared_ptr<void> start_traceroute_prelude(Invocation& inv) {
  auto& manager = inv.state<TracerouteManager>();
  std::string host = read_host(inv);
  if (host.empty() || looks_like_option(host)) return nullptr;
  return std::make_shared<PreparedRun>(PreparedRun{begin_run(manager.stream)});
}

Json start_traceroute(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& manager = inv.state<TracerouteManager>();
  std::string host = read_host(inv);
  if (host.empty()) throw CommandError("Host is required");
  if (looks_like_option(host)) throw CommandError("Host must not begin with \"-\"");
  auto prepared = inv.prepared<PreparedRun>();
  RunToken token = prepared ? prepared->token : begin_run(manager.stream);

  ChildRunSpec spec;
  spec.argv = {"traceroute", host};
  spec.path = inv.setting<ProgramPath>().folders;
  spec.start_error_prefix = "Failed to start traceroute: ";
  spec.on_stdout = [app](const std::string& line) {
    if (!is_valid_utf8(line)) return;
    if (auto hop = parse_hop_line(line))
      (void)emit_event_value(*app, "traceroute://update", hop_to_json(*hop));
  };
  // on_stderr left empty: the error output goes to /dev/null, so a chatty
  // child can never stall on a full pipe nobody reads.
  spec.on_natural_end = [app] { (void)emit_empty_event(*app, "traceroute://stopped"); };
  value_or_throw(start_child_run(manager.child, token, spec));
  return nullptr;
}

Json stop_traceroute(Invocation& inv) {
  auto& manager = inv.state<TracerouteManager>();
  stop_child_run(manager.stream, *manager.child);
  return nullptr;
}

}  // namespace

void register_traceroute_commands(Catalogue& c) {
  c.state<TracerouteManager>();
  c.task("start_traceroute", start_traceroute_prelude, start_traceroute);
  c.quick("stop_traceroute", stop_traceroute);
}

}  // namespace vx
