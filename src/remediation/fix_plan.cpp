#include "remediation/fix_plan.hpp"

#include <arpa/inet.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "util/child.hpp"
#include "util/result.hpp"
#include "util/text.hpp"

namespace vx::remediation {
namespace {

bool is_ip(const std::string& s) {
  unsigned char buf[16];
  return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

Result<std::vector<std::string>> checked_resolvers(const std::optional<std::vector<std::string>>& given,
                                                   const std::vector<std::string>& defaults) {
  std::vector<std::string> list = given && !given->empty() ? *given : defaults;
  if (list.size() > 3) return Error{"Too many DNS resolvers (max 3)."};
  std::vector<std::string> out;
  for (const auto& r : list) {
    auto t = trim(r);
    if (!is_ip(t)) return Error{fmt::format("Not a valid IP address: {}", t)};
    out.push_back(t);
  }
  return out;
}

// Detection runs without privileges and must not hold up the fix for long.
constexpr auto kProbeLimit = std::chrono::seconds(5);

CaptureResult probe(const std::vector<std::string>& argv) { return run_capture(argv, kProbeLimit); }

// True when a process whose command name is `comm` runs on this machine.
bool process_running(const std::string& comm) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const auto name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(entry.path() / "comm");
    std::string line;
    if (std::getline(f, line) && line == comm) return true;
  }
  return false;
}

// The program root would run, or an error naming it.
Result<std::string> required(const Elevation& root, const std::string& name) {
  std::string path = root.root_program(name);
  if (path.empty()) return Error{fmt::format("{} is not installed on this system.", name)};
  return path;
}

bool networkmanager_manages(const std::string& nmcli, const std::string& dev) {
  if (nmcli.empty()) return false;
  // "100 (connected)", "30 (disconnected)", "10 (unmanaged)"; an error when
  // NetworkManager is not running or does not know the device.
  auto r = probe({nmcli, "-t", "-g", "GENERAL.STATE", "device", "show", dev});
  return r.success() && !trim(r.out).empty() && r.out.find("unmanaged") == std::string::npos;
}

bool networkd_manages(const std::string& networkctl, const std::string& dev) {
  if (networkctl.empty()) return false;
  // "  2 eth0 ether routable configured": the last column is the setup state;
  // "unmanaged", or "n/a" when systemd-networkd does not run, means not ours.
  auto r = probe({networkctl, "list", "--no-legend", "--no-pager", dev});
  if (!r.success()) return false;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.size() >= 5 && w[1] == dev) {
      const auto& setup = w.back();
      return setup == "configured" || setup == "configuring" || setup == "failed";
    }
  }
  return false;
}

}  // namespace

Result<FixPlan> plan_renew_dhcp(const std::string& dev, const Elevation& root) {
  // Asked with the same programs root would run.
  if (auto nmcli = root.root_program("nmcli"); networkmanager_manages(nmcli, dev))
    return FixPlan{{nmcli, "device", "connect", dev}, {}};
  if (auto networkctl = root.root_program("networkctl"); networkd_manages(networkctl, dev))
    return FixPlan{{networkctl, "renew", dev}, {}};
  if (auto dhclient = root.root_program("dhclient"); !dhclient.empty()) {
    auto sh = required(root, "sh");
    if (!sh) return sh.error();
    // Release, then ask again, in one privileged run; the values go in as
    // positional arguments, never into the script text.
    return FixPlan{{*sh, "-c", "\"$1\" -r \"$2\"; exec \"$1\" \"$2\"", "sh", dhclient, dev}, {}};
  }
  return Error{
      fmt::format("No DHCP client manages {}: neither NetworkManager nor systemd-networkd is in charge of "
                  "it, and dhclient is "
                  "not installed.",
                  dev)};
}

Result<FixPlan> plan_flush_dns(const Elevation& root) {
  std::string resolvectl = root.root_program("resolvectl");
  // `resolvectl status` answers only while systemd-resolved runs.
  bool resolved = !resolvectl.empty() && probe({resolvectl, "status"}).success();
  std::string nscd = root.root_program("nscd");
  bool cache = !nscd.empty() && process_running("nscd");
  if (resolved && cache) {
    auto sh = required(root, "sh");
    if (!sh) return sh.error();
    return FixPlan{{*sh, "-c", "\"$1\" flush-caches && \"$2\" -i hosts", "sh", resolvectl, nscd}, {}};
  }
  if (resolved) return FixPlan{{resolvectl, "flush-caches"}, {}};
  if (cache) return FixPlan{{nscd, "-i", "hosts"}, {}};
  return Error{
      "There is no DNS cache to flush on this machine: neither systemd-resolved nor nscd is running."};
}

Result<std::string> check_safe_value(const std::string& value, const std::string& label) {
  if (value.empty()) return Error{fmt::format("Empty {}.", label)};
  if (value.size() > 64) return Error{fmt::format("{} is too long.", label)};
  // No spaces: a value is one argument of a root command. No leading "-":
  // it would be read as an option.
  for (char ch : value) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
              ch == '.' || ch == ':' || ch == '_';
    if (!ok) return Error{fmt::format("Refusing unsafe {}: {}", label, value)};
  }
  if (value.front() == '-') return Error{fmt::format("Refusing unsafe {}: {}", label, value)};
  return value;
}

Result<std::string> require_interface_name(const std::optional<std::string>& interface) {
  std::string t = interface ? trim(*interface) : "";
  if (t.empty()) return Error{"No network interface was provided for this fix."};
  return check_safe_value(t, "interface name");
}

Result<FixPlan> plan_fix(const FixRequest& req, const FixSettings& settings, const Elevation& root) {
  const std::string& id = req.fix_id;
  if (id == "flush-dns") return plan_flush_dns(root);
  if (id == "renew-dhcp") {
    auto dev = require_interface_name(req.interface);
    if (!dev) return dev.error();
    return plan_renew_dhcp(*dev, root);
  }
  if (id == "reset-interface") {
    auto dev = require_interface_name(req.interface);
    if (!dev) return dev.error();
    auto ip = required(root, "ip");
    if (!ip) return ip.error();
    // One privileged run for both steps, so a refused second prompt cannot
    // leave the interface down.
    return FixPlan{{*ip, "-batch", "-"}, fmt::format("link set dev {0} down\nlink set dev {0} up\n", *dev)};
  }
  if (id == "set-mtu") {
    auto dev = require_interface_name(req.interface);
    if (!dev) return dev.error();
    if (!req.mtu) return Error{"No MTU value was provided for this fix."};
    if (*req.mtu < 576 || *req.mtu > 9000)
      return Error{fmt::format("MTU {} is outside the safe range (576–9000).", *req.mtu)};
    auto ip = required(root, "ip");
    if (!ip) return ip.error();
    return FixPlan{{*ip, "link", "set", "dev", *dev, "mtu", std::to_string(*req.mtu)}, {}};
  }
  if (id == "set-dns-resolver") {
    auto dev = require_interface_name(req.interface);
    if (!dev) return dev.error();
    auto resolvers = checked_resolvers(req.resolvers, settings.default_resolvers);
    if (!resolvers) return resolvers.error();
    auto resolvectl = required(root, "resolvectl");
    if (!resolvectl) return resolvectl.error();
    FixPlan p{{*resolvectl, "dns", *dev}, {}};
    for (auto& r : *resolvers) p.argv.push_back(r);
    return p;
  }
  return Error{fmt::format("Fix '{}' is not available on this build.", id)};
}

}  // namespace vx::remediation
