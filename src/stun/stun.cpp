// vc_stun_probe: Binding Requests to each server, timings, loss, NAT verdict.
#include "core/catalogue.hpp"
#include "stun/server_result_json.hpp"
#include "stun/stun_probe.hpp"
#include "util/host_field.hpp"

namespace vx {

void register_stun_commands(Catalogue& c) {
  c.task("vc_stun_probe", [](Invocation& inv) -> Json {
    auto servers = command_arg_string_list(inv, "servers", Nul::Refused);
    auto count = command_arg_u32(inv, "count");
    if (servers.empty()) throw CommandError("No STUN servers provided");
    // A datagram reaches a link-local server through the zone it names.
    for (const auto& s : servers)
      if (auto parts = stun::split_server(s)) value_or_throw(host_field(parts->first, {.zone = true}));
    auto results = value_or_throw(stun::probe_servers(servers, count, inv.asked()));
    Json rows = Json::array();
    for (const auto& r : results) rows.push_back(stun::server_row(r));
    Json out = Json::object();
    out["servers"] = std::move(rows);
    out["nat"] = stun::nat_verdict(results);
    return out;
  });
  c.row("vc_stun_probe").args({arg::text_list("servers"), arg::u32("count")});
}

}  // namespace vx
