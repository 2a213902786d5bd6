/*
 * Runs a neighbour capture on a worker thread and reports it as events. start_discovery registers
 * a run in the manager's stream and hands a token to discovery_capture_thread, which picks an
 * interface, spawns the capture program, waits for its listening record, then turns frames into
 * neighbour events until the token is stopped or the program fails. Events go out only while the
 * token is current, so a superseded run falls silent.
 */
#include "discovery/discovery.hpp"

#include <unistd.h>

#include "capture/capture_wire.hpp"
#include "capture/client.hpp"
#include "core/catalogue.hpp"
#include "core/events.hpp"
#include "core/runtime.hpp"
#include "discovery/neighbor.hpp"
#include "discovery/neighbor_json.hpp"
#include "platform/capture_program.hpp"
#include "util/byte_reader.hpp"
#include "util/child.hpp"

namespace vx {

namespace {

// The run has ended before its last event is told: a stop that follows the
// event finds nothing running.
void emit_error(const App& app, const RunToken& tok, const std::string& message, bool flag) {
  (void)tok.claim_end();
  if (tok.current()) (void)emit_event_value(app, "discovery://error", discovery_error_payload(message, flag));
}

// On Linux these are errno 1, 2 and 13, the same numbers discovery_error_payload looks for in
// message text.
bool privilege_errno(int err) { return err == EPERM || err == ENOENT || err == EACCES; }

// "<errno>\t<text>" from the capture program: the OS error form when known.
void report_capture_error(const App& app, const RunToken& tok, const std::string& payload) {
  Error err = capture_error(payload);
  emit_error(app, tok, err.text, privilege_errno(err.code));
}

void discovery_capture_thread(AppHandle app, std::optional<std::string> wanted, RunToken tok) {
  // However the capture ends, it has ended: a stop after it finds nothing
  // running.
  struct Ended {
    const RunToken& tok;
    ~Ended() { (void)tok.claim_end(); }
  } ended{tok};
  auto chosen = choose_capture_interface(capture_interfaces(), wanted);
  if (!chosen) {
    emit_error(*app, tok, chosen.error().text, false);
    return;
  }
  std::string program = capture_program_path();
  if (program.empty()) {
    emit_error(*app, tok, "The capture program vextorin-capture is not installed", false);
    return;
  }
  SpawnOptions opts;
  // Failures come back as records on stdout, so stderr is discarded.
  opts.err = Stdio::Null;
  auto started = Child::spawn({program, *chosen}, opts);
  if (!started) {
    Error err = capture_start_error(started.error(), capture_group_standing());
    emit_error(*app, tok, err.text, privilege_errno(err.code));
    return;
  }
  auto child = std::move(*started);
  int fd = child->take_stdout();
  RecordStream in(fd);
  // Opening the device: the program answers with listening or an error.
  for (;;) {
    auto r = in.next(500);
    // No result at all means the stream has ended; a result with nothing inside means no record
    // yet, so poll again.
    if (r && !*r) continue;
    if (!r || (*r)->kind == capture_wire::kError) {
      if (!r)
        emit_error(*app, tok, "The capture program ended before listening", false);
      else
        report_capture_error(*app, tok, (*r)->payload);
      ::close(fd);
      child->kill_and_reap();
      return;
    }
    if ((*r)->kind == capture_wire::kListening) break;
  }
  if (tok.current()) (void)emit_string_event(*app, "discovery://listening", *chosen);
  // The stop flag is checked between reads, so a quiet wire must still return from next for a stop
  // to be noticed.
  while (!tok.stopped()) {
    auto r = in.next(500);
    if (r && !*r) continue;
    if (!r) {
      emit_error(*app, tok, "The capture program ended unexpectedly", false);
      break;
    }
    const auto& [kind, payload] = **r;
    if (kind == capture_wire::kError) {
      report_capture_error(*app, tok, payload);
      break;
    }
    if (kind != capture_wire::kFrame) continue;
    // The view borrows the record's bytes, which r keeps alive for this pass.
    auto n = decode_frame(ByteView(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
    if (n && tok.current()) (void)emit_event_value(*app, "discovery://neighbor", neighbor_json(*n));
  }
  (void)tok.claim_end();
  // A failure inside the loop also arrives here, so its error event is followed by stopped;
  // failures before listening return without one.
  if (tok.current()) (void)emit_empty_event(*app, "discovery://stopped");
  ::close(fd);
  // An idle capture program notices the closed pipe only at its next write, so it is killed rather
  // than waited for.
  child->kill_and_reap();
}

// Returns before the interface is checked: a bad name shows up later as an error event, not as a
// failed command.
Json start_discovery(Invocation& inv) {
  auto& manager = inv.state<DiscoveryManager>();
  auto wanted = command_arg_optional_string(inv, "interface", Nul::Refused);
  AppHandle app = command_arg_app_handle(inv);
  RunToken tok{make_stop_flag(), manager.stream.generation, 0};
  // The lambda below copies the token, so run_id must be set before the spawn.
  tok.run_id = begin_stream(manager.stream, tok.stop, tok.end);
  StartingRun starting(manager.stream, tok);
  Runtime::get().spawn_long([app, wanted, tok] { discovery_capture_thread(app, wanted, tok); });
  starting.started();
  return nullptr;
}

Json stop_discovery(Invocation& inv) {
  return Json{{"stopped", stop_stream(inv.state<DiscoveryManager>().stream).live()}};
}

}  // namespace

void register_discovery_commands(Catalogue& c) {
  c.state<DiscoveryManager>();
  c.quick("start_discovery", start_discovery)
      .args({arg::opt(arg::text("interface"))})
      .streams("stop_discovery");
  c.quick("stop_discovery", stop_discovery);
}

}  // namespace vx
