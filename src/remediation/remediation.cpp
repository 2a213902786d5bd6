// apply_fix runs one checked fix through pkexec; the ICMP firewall commands
// are fixed answers on this platform.
#include <chrono>

#include <unistd.h>

#include <fmt/format.h>

#include "core/catalogue.hpp"
#include "remediation/fix_plan.hpp"
#include "util/child.hpp"
#include "util/elevate.hpp"
#include "util/os_error.hpp"
#include "util/test_settings.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx {
namespace {

// Long enough for a person to answer the password prompt.
constexpr auto kPromptLimit = std::chrono::minutes(10);

// Runs the plan's argument list behind pkexec and turns the outcome into the command's JSON
// answer. A Result error means pkexec could not be started; a refused prompt or a failing program
// is still an answer, with success false.
Result<Json> run_privileged(const std::string& fix_id, const remediation::FixPlan& plan,
                            const Elevation& elevation) {
  if (::access(elevation.pkexec.c_str(), X_OK) != 0) return Error{kPkexecMissing};
  std::vector<std::string> argv{elevation.pkexec};
  argv.insert(argv.end(), plan.argv.begin(), plan.argv.end());
  auto r = run_capture(argv, kPromptLimit, plan.input.empty() ? nullptr : &plan.input);
  // pkexec can vanish between the check above and the launch, so ENOENT gets the same text.
  if (r.spawn_error == ENOENT) return Error{kPkexecMissing, ENOENT};
  if (r.spawn_error)
    return Error{fmt::format("Failed to launch pkexec: {}", os_error_text(r.spawn_error)), r.spawn_error};
  Json out = Json::object();
  out["fixId"] = fix_id;
  out["success"] = r.success();
  auto code = r.exit_code();
  // Null when the run yields no exit code.
  out["exitCode"] = code ? Json(*code) : Json(nullptr);
  // The output may hold arbitrary bytes, so it is made valid UTF-8 before it goes into JSON.
  out["stdout"] = trim(sanitize_utf8(r.out));
  out["stderr"] = trim(sanitize_utf8(r.err));
  return out;
}

}  // namespace

void register_remediation_commands(Catalogue& c) {
  // Reads the request, plans it, then runs it. A refused value or a missing program throws at the
  // planning step, so pkexec is not reached and no prompt appears.
  c.task("apply_fix", [](Invocation& inv) -> Json {
    auto rec = command_arg_record(inv, "req", "FixRequest");
    remediation::FixRequest req;
    req.fix_id = rec.string("fixId");
    req.interface = rec.optional_string("interface", Nul::Refused);
    req.mtu = rec.optional_u32("mtu");
    req.resolvers = rec.optional_string_list("resolvers", Nul::Refused);
    auto elevation = inv.setting<Elevation>();
    auto plan =
        value_or_throw(remediation::plan_fix(req, inv.setting<remediation::FixSettings>(), elevation));
    return value_or_throw(run_privileged(req.fix_id, plan, elevation));
  });
  c.row("apply_fix")
      .args({arg::record("req", "FixRequest",
                         {arg::text("fixId"), arg::opt(arg::text("interface")), arg::opt(arg::u32("mtu")),
                          arg::opt(arg::text_list("resolvers"))})});
  c.quick("check_icmp_firewall", [](Invocation&) -> Json { return true; });
  c.quick("fix_icmp_firewall", [](Invocation&) -> Json { return nullptr; });
  c.setting<remediation::FixSettings>([] {
    remediation::FixSettings s;
    if (auto given = test_setting(TestSetting::FixDefaultResolvers)) {
      std::vector<std::string> list;
      for (auto& item : split_trimmed(*given, ','))
        if (!item.empty()) list.push_back(std::move(item));
      if (!list.empty()) s.default_resolvers = std::move(list);
    }
    return s;
  });
}

}  // namespace vx
