// MTR sessions: resolve the target once, then probing rounds back to back,
// each folded into the hop table and sent as "mtr://update".
#include "mtr/mtr.hpp"

#include <ifaddrs.h>
#include <netdb.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "core/call.hpp"
#include "core/events.hpp"
#include "core/resolve.hpp"
#include "core/runtime.hpp"
#include "mtr/error_json.hpp"
#include "mtr/hop_stats_json.hpp"
#include "mtr/probe_socket.hpp"
#include "mtr/session.hpp"
#include "util/deadline.hpp"
#include "util/host_field.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"

namespace vx {

namespace {

struct Resolved {
  std::optional<IpAddr> addr;
  std::string error;
};

// A hung lookup costs the caller this much at most, counted from the call.
constexpr std::chrono::seconds kResolveLimit{5};

addrinfo lookup_hints() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  return hints;
}

Resolved resolve_target(const std::string& target, bool prefer_v6,
                        std::chrono::steady_clock::time_point asked, PendingLookup* started) {
  if (auto literal = IpAddr::parse(target)) return {literal, {}};
  const Deadline deadline(kResolveLimit, asked);
  // Read in place: a stop may give the started lookup up meanwhile.
  std::optional<PendingLookup> own;
  PendingLookup& pending = started ? *started : own.emplace(start_lookup("mtr", target, "0", lookup_hints()));
  Lookup found = pending.wait_until(deadline.at());
  if (found.timed_out)
    return {std::nullopt, "Could not resolve " + quoted_prefix(target) + " within " + deadline.limit_text()};
  if (!found.ok()) {
    std::string why = found.rc == EAI_SYSTEM ? os_error_text(found.sys_errno) : lookup_error_words(found.rc);
    return {std::nullopt, "Could not resolve '" + quoted_prefix(target) + "': " + why};
  }
  std::optional<IpAddr> v4, v6;
  for (addrinfo* a = found.list.get(); a; a = a->ai_next) {
    auto ip = IpAddr::from_sockaddr(a->ai_addr);
    if (!ip) continue;
    if (ip->family == AF_INET && !v4) v4 = ip;
    if (ip->family == AF_INET6 && !v6) v6 = ip;
  }
  auto pick = prefer_v6 ? (v6 ? v6 : v4) : (v4 ? v4 : v6);
  if (!pick) return {std::nullopt, "No addresses found for '" + quoted_prefix(target) + "'"};
  return {pick, {}};
}

// Each event names its session's run, so the page can leave out one it no
// longer shows.
Json run_payload(std::uint64_t run) { return Json{{"run", run}}; }

void trace_rounds(AppHandle app, RunToken token, std::string target_text, IpAddr target, MtrOptions opts) {
  HopTable table(target);
  HopSnapshotWriter snapshot;
  std::uint64_t rounds = 0;
  const std::string run_field = ",\"run\":" + std::to_string(token.run_id);
  while (!token.stopped()) {
    TraceConfig cfg = round_config(target, opts);
    auto round = run_probe_round(cfg);
    if (!round) {
      if (token.current() && token.claim_end()) {
        Json payload = mtr_error_payload(round.error().text);
        payload["run"] = token.run_id;
        (void)emit_event_value(*app, "mtr://error", payload);
      }
      return;
    }
    table.fold(samples_of_round(*round));
    ++rounds;
    if (token.current()) {
      std::string text = snapshot.text(table, target_text, rounds);
      text.insert(text.size() - 1, run_field);
      (void)emit_event_batch(*app, "mtr://update", {std::move(text)});
    }
  }
  if (token.current() && token.claim_end())
    (void)emit_event_value(*app, "mtr://stopped", run_payload(token.run_id));
}

struct MtrRequest {
  std::string target;
  MtrOptions opts;
};

MtrRequest read_request(Invocation& inv) {
  MtrRequest req;
  req.target = trim(command_arg_string(inv, "target", Nul::Refused));
  auto r = command_arg_record(inv, "options", "MtrOptions");
  req.opts.protocol = r.optional_string("protocol");
  req.opts.maxTtl = r.optional_u8("maxTtl");
  req.opts.unprivileged = r.optional_bool("unprivileged");
  req.opts.preferIpv6 = r.optional_bool("preferIpv6");
  req.opts.interfaceName = r.optional_string("interfaceName", Nul::Refused);
  if (req.opts.interfaceName && req.opts.interfaceName->empty()) req.opts.interfaceName.reset();
  return req;
}

RunToken begin_session(MtrManager& manager) {
  RunToken token;
  token.stop = make_stop_flag();
  token.generation = manager.stream.generation;
  token.run_id = begin_stream(manager.stream, token.stop, token.end);
  return token;
}

// Where the path leaves this machine, as the routing table chooses for
// `target`: the source address and the interface that holds it; null when
// the table has no route.
Json path_source(const IpAddr& target, const std::optional<std::string>& interface_name) {
  auto source = source_address_for(target, interface_name.value_or(""));
  if (!source) return nullptr;
  Json out{{"ip", source->str()}, {"interface", nullptr}};
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    auto ip = a->ifa_addr ? IpAddr::from_sockaddr(a->ifa_addr) : std::nullopt;
    if (ip && *ip == *source) {
      out["interface"] = a->ifa_name;
      break;
    }
  }
  ::freeifaddrs(list);
  return out;
}

// At dispatch time, so a stop_mtr sent right after start_mtr always finds
// the new session, even when the start task has not run yet; the target's
// lookup starts there too.
struct PreparedSession {
  RunToken token;
};

Prepared start_mtr_prelude(Invocation& inv) {
  auto& manager = inv.state<MtrManager>();
  std::string target = read_request(inv).target;
  if (target.empty() || !host_field(target)) return nullptr;
  auto session = std::make_shared<PreparedSession>(PreparedSession{begin_session(manager)});
  Prepared p =
      lookup_prelude("mtr", std::move(target), "0", lookup_hints(), inv.asked() + kResolveLimit, session);
  p.abandoned = abandon_run(manager.stream, session->token);
  manager.lookup.hold(p);
  return p;
}

Json start_mtr(Invocation& inv) {
  AppHandle app = command_arg_app_handle(inv);
  auto& manager = inv.state<MtrManager>();
  MtrRequest req = read_request(inv);
  const std::string target = req.target;
  const MtrOptions opts = req.opts;
  if (target.empty()) throw CommandError("A target host or IP is required");
  // Its probes carry no zone: a link-local address with one is refused.
  value_or_throw(host_field(target));
  auto prepared = inv.prepared<PreparedLookup>();
  auto session = prepared ? std::static_pointer_cast<PreparedSession>(prepared->extra) : nullptr;
  RunToken token = session ? session->token : begin_session(manager);
  StartingRun starting(manager.stream, token);
  // Stopped or replaced while its target was looked up: the session ends
  // here with no error, as a stop ends it between rounds.
  // The answer names the run its events carry.
  auto ended = [&] {
    if (token.live()) return false;
    if (token.current() && token.claim_end())
      (void)emit_event_value(*app, "mtr://stopped", run_payload(token.run_id));
    return true;
  };
  if (ended()) return Json{{"run", token.run_id}, {"targetIp", nullptr}};

  Resolved res = resolve_target(target, opts.preferIpv6.value_or(false), inv.asked(),
                                prepared ? &prepared->lookup() : nullptr);
  if (ended()) return Json{{"run", token.run_id}, {"targetIp", nullptr}};
  if (!res.addr) throw CommandError(res.error);

  Runtime::get().spawn_long(
      [app, token, target, addr = *res.addr, opts] { trace_rounds(app, token, target, addr, opts); });
  starting.started();
  return Json{{"run", token.run_id},
              {"targetIp", res.addr->str()},
              {"via", path_source(*res.addr, opts.interfaceName)}};
}

Json stop_mtr(Invocation& inv) {
  auto& manager = inv.state<MtrManager>();
  StoppedRun stopped = stop_stream(manager.stream);
  manager.lookup.give_up();
  // A session that ended by itself (its error told) has nothing to stop.
  return Json{{"stopped", stopped.live()}};
}

}  // namespace

void register_mtr_commands(Catalogue& c) {
  c.state<MtrManager>();
  c.task("start_mtr", start_mtr_prelude, start_mtr)
      .args({arg::text("target"),
             arg::record("options", "MtrOptions",
                         {arg::opt(arg::text("protocol")), arg::opt(arg::u8("maxTtl")),
                          arg::opt(arg::boolean("unprivileged")), arg::opt(arg::boolean("preferIpv6")),
                          arg::opt(arg::text("interfaceName"))})})
      .streams("stop_mtr");
  c.quick("stop_mtr", stop_mtr);
}

}  // namespace vx
