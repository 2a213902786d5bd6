// Video-call readiness: TCP reachability of platform endpoints, link quality.
#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "health/link_facts.hpp"
#include "util/child.hpp"
#include "util/host_field.hpp"
#include "util/test_settings.hpp"
#include "vcheck/reachability.hpp"
#include "vcheck/reachability_json.hpp"
#include "vcheck/settings.hpp"

namespace vx {
namespace {

// Turns an empty optional into null, so the key stays in the answer instead of vanishing.
template <class T>
Json opt(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// Takes the wifi facts and the path MTU separately, so a machine without wifi still gets its pmtu.
// The order of the assignments is the order of the keys in the answer, which a test compares as
// text.
Json link_quality(const vcheck::Settings& settings, const ProgramPath& programs) {
  auto wifi = health::wifi_link_info();
  auto pmtu = health::probe_path_mtu(settings.link_quality_target, programs.folders);
  Json out = Json::object();
  out["wifiSsid"] = opt(wifi.ssid);
  out["wifiRssi"] = opt(wifi.rssi);
  out["wifiSignalPct"] = opt(wifi.signal_pct);
  out["wifiRssiEstimated"] = wifi.rssi_estimated;
  out["wifiChannel"] = opt(wifi.channel);
  out["pmtu"] = opt(pmtu);
  return out;
}

}  // namespace

void register_vcheck_commands(Catalogue& c) {
  c.task("vc_reachability", [](Invocation& inv) -> Json {
    auto list = command_arg_list(inv, "targets");
    std::vector<vcheck::Endpoint> targets;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The path names the record by its index, for example /targets/0 for the first, so an error
      // can point at it.
      auto r = record_from_value(inv, "targets", list[i], "Endpoint", "/targets/" + std::to_string(i));
      vcheck::Endpoint e;
      e.id = r.string("id");
      e.label = r.string("label");
      e.host = r.string("host", Nul::Refused);
      e.port = r.u16("port");
      e.proto = r.string("proto");
      targets.push_back(std::move(e));
    }
    // An empty list is answered here, before any probe.
    if (targets.empty()) return Json::array();
    // The count is checked after the records are read, so a malformed record is reported first
    // even in a list that is too long. 64 targets pass, 65 do not.
    if (targets.size() > vcheck::kMaxTargets)
      throw CommandError(
          fmt::format("Too many targets ({}). Limit to {}.", targets.size(), vcheck::kMaxTargets));
    // A connect reaches a link-local address through the zone it names.
    for (const auto& t : targets) value_or_throw(host_field(t.host, {.zone = true}));
    // A failure of the probe as a whole becomes the command's error; a target that was merely not
    // reached stays a row.
    return vcheck::reachability_rows(targets, value_or_throw(vcheck::probe_reachability(targets)));
  });
  // Declares the five fields the loop above reads; a change to one needs the same change in the
  // other.
  c.row("vc_reachability")
      .args({arg::record_list(
          "targets", "Endpoint",
          {arg::text("id"), arg::text("label"), arg::text("host"), arg::u16("port"), arg::text("proto")})});
  c.task("vc_link_quality", [](Invocation& inv) {
    return link_quality(inv.setting<vcheck::Settings>(), inv.setting<ProgramPath>());
  });
  // Starts from the default in Settings, which a test setting may replace.
  c.setting<vcheck::Settings>([] {
    vcheck::Settings s;
    take_test_setting(TestSetting::LinkQualityTarget, s.link_quality_target);
    return s;
  });
}

}  // namespace vx
