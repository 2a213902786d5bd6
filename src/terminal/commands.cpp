// terminal_connect, terminal_write, terminal_resize, terminal_status,
// terminal_disconnect, terminal_forget_hostkey.
#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "core/runtime.hpp"
#include "terminal/hostkeys.hpp"
#include "terminal/settings.hpp"
#include "util/base64.hpp"
#include "util/command_error.hpp"

namespace vx {

namespace {

// Registers a new session for the pane and answers with its generation without waiting for the
// network, which the spawned worker handles. The secret is loaded before take_over_pane, so a
// failed load throws while the pane's current session is still untouched.
Json terminal_connect(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& vault = inv.state<VaultState>();
  auto& term = inv.state<TerminalState>();
  std::string pane_id = command_arg_string(inv, "paneId");
  std::string connection_id = command_arg_string(inv, "connectionId");
  VaultConnection conn = value_or_throw(load_connection_secret(vault, connection_id));

  auto [sender, receiver] = make_input_channel();
  auto [generation, counter] = take_over_pane(term, pane_id, sender);
  sender.reset();  // the map holds the only sender now
  auto record = std::make_shared<TerminalSession>();
  record->connection_id = connection_id;
  record->generation = generation;
  {
    // Stored before the worker starts, so terminal_status can find the record from the first
    // output on. The worker shares its alive and replay members, which is how progress gets back
    // to that command.
    std::lock_guard lk(term.sessions_mutex);
    term.sessions[pane_id] = record;
  }
  const auto settings = inv.setting<TerminalSettings>();
  auto session = settings.open_session(std::move(conn), app);
  session->asked = inv.asked();
  PaneEmitter em{app, pane_id, counter, generation};
  auto rx = std::make_shared<InputReceiver>(std::move(receiver));
  Runtime::get().spawn_long([session, rx, em, alive = record->alive, replay = record->replay,
                             clock = settings.clock]() mutable {
    run_network_session(std::move(session), std::move(*rx), std::move(em), alive, replay, std::move(clock));
  });
  // The pane tells this session's events from an earlier one's by it.
  return Json{{"session", generation}};
}

// Shared by terminal_write and terminal_resize; the message kind decides which arguments are read,
// and they are read before the lock so a bad one throws without holding it. A pane with no sender
// and a sender that refuses the message give different errors, the second worded by the caller.
Json send_input(Invocation& inv, InputMsg msg, const char* closed_text) {
  auto& term = inv.state<TerminalState>();
  std::string pane_id = command_arg_string(inv, "paneId");
  if (msg.kind == InputMsg::Data) {
    msg.data = command_arg_string(inv, "data");
  } else {
    msg.cols = command_arg_u16(inv, "cols");
    msg.rows = command_arg_u16(inv, "rows");
  }
  // Held across the send, so terminal_disconnect cannot take the sender out of the map between the
  // lookup and its use.
  std::lock_guard lk(term.inputs_mutex);
  auto it = term.inputs.find(pane_id);
  if (it == term.inputs.end() || !it->second)
    throw CommandError(fmt::format("No active session for pane '{}'", pane_id));
  if (!it->second->send(std::move(msg))) throw CommandError(closed_text);
  return nullptr;
}

Json terminal_write(Invocation& inv) {
  return send_input(inv, InputMsg{InputMsg::Data}, "Session is no longer accepting input");
}

Json terminal_resize(Invocation& inv) {
  return send_input(inv, InputMsg{InputMsg::Resize}, "Session is no longer accepting resizes");
}

// Reports on the record stored for the pane, but counts it as live or shows its output only if its
// generation is still the pane's current one. With a record of generation 3 and a counter at 4,
// the answer has session 3, alive false, an empty buffer and ended null.
Json terminal_status(Invocation& inv) {
  auto& term = inv.state<TerminalState>();
  std::string pane_id = command_arg_string(inv, "paneId");
  std::uint64_t current = 0;
  {
    std::lock_guard lk(term.generations_mutex);
    auto it = term.pane_generation.find(pane_id);
    if (it != term.pane_generation.end()) current = it->second->load();
  }
  std::lock_guard lk(term.sessions_mutex);
  auto it = term.sessions.find(pane_id);
  if (it == term.sessions.end() || !it->second)
    return Json{{"connectionId", nullptr}, {"session", nullptr}, {"alive", false}, {"buffer", ""}, {"end", 0},
                {"ended", nullptr}};
  const auto& rec = *it->second;
  bool alive = rec.generation == current && rec.alive->load();
  // The pane's own session keeps its output and why it ended after it ends,
  // so a pane shown again shows both instead of starting anew.
  std::string copy, ended;
  std::uint64_t end = 0;
  if (rec.generation == current) {
    // One lock covers all three copies, so end belongs to exactly the bytes copied. It is taken
    // while sessions_mutex is held; code needing both must keep that order.
    std::lock_guard blk(rec.replay->mu);
    copy = rec.replay->bytes;
    end = rec.replay->end;
    ended = rec.replay->ended;
  }
  return Json{{"connectionId", rec.connection_id},
              {"session", rec.generation},
              {"alive", alive},
              {"buffer", base64_encode(copy)},
              {"end", end},
              {"ended", ended.empty() ? Json(nullptr) : Json(ended)}};
}

// Quitting: every session ends and lets go of what it holds before the
// program exits.
Json terminal_end_all(Invocation& inv) {
  return Json{{"stopped", end_all_sessions(inv.state<TerminalState>(), std::chrono::seconds(2))}};
}

// A failure to find the store's path or to remove the key is thrown as the command's error; null
// means success.
Json terminal_forget_hostkey(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  std::string host = command_arg_string(inv, "host");
  std::string fingerprint = command_arg_string(inv, "fingerprint");
  value_or_throw(forget_host_key(value_or_throw(known_hosts_path(*app)), host, fingerprint));
  return nullptr;
}

// Takes the pane's sender out of the map, sends Close through it and erases the record, without
// waiting for the worker to finish. An unknown pane is no error: stopped is false, as it is when
// the send is refused.
Json terminal_disconnect(Invocation& inv) {
  auto& term = inv.state<TerminalState>();
  std::string pane_id = command_arg_string(inv, "paneId");
  std::shared_ptr<SessionInput> old;
  bool told = false;
  std::lock_guard lk(term.inputs_mutex);
  auto it = term.inputs.find(pane_id);
  if (it != term.inputs.end()) {
    old = std::move(it->second);
    term.inputs.erase(it);
    if (old) told = old->send(InputMsg{InputMsg::Close});
    old.reset();
  }
  // inputs_mutex is still held here, so the order is inputs first, then sessions; taking them the
  // other way round elsewhere could deadlock.
  std::lock_guard slk(term.sessions_mutex);
  term.sessions.erase(pane_id);
  return Json{{"stopped", told}};
}

}  // namespace

// Only the exact text "telnet" selects Telnet; every other protocol value, an empty one included,
// opens SSH.
std::shared_ptr<NetworkSession> open_network_session(VaultConnection conn, const AppHandle& app) {
  if (conn.protocol == "telnet") return make_telnet_session(std::move(conn), app);
  return make_ssh_session(std::move(conn), app);
}

// The argument names and types declared here have to match what the handlers read, such as cols
// and rows as 16-bit values in send_input.
void register_terminal_session_commands(Catalogue& c) {
  c.setting<TerminalSettings>([] { return TerminalSettings{}; });
  c.quick("terminal_connect", terminal_connect)
      .args({arg::text("paneId"), arg::text("connectionId")})
      .streams("terminal_end_all");
  c.quick("terminal_write", terminal_write).args({arg::text("paneId"), arg::text("data")});
  c.quick("terminal_resize", terminal_resize).args({arg::text("paneId"), arg::u16("cols"), arg::u16("rows")});
  c.quick("terminal_status", terminal_status).args({arg::text("paneId")});
  c.quick("terminal_disconnect", terminal_disconnect).args({arg::text("paneId")});
  c.task("terminal_end_all", terminal_end_all);
  c.quick("terminal_forget_hostkey", terminal_forget_hostkey)
      .args({arg::text("host"), arg::text("fingerprint")});
}

}  // namespace vx
