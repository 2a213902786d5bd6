#include "remediation/fix_plan.hpp"

#include <arpa/inet.h>

#include <cstdlib>

#include <fmt/format.h>

#include "lib/error.hpp"
#include "util/text.hpp"

namespace vx::remediation {
namespace {

bool is_ip(const std::string& s) {
  unsigned char buf[16];
  return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

// Used when the request names none; VX_FIX_DEFAULT_RESOLVERS (comma
// separated) overrides the public pair.
std::vector<std::string> default_resolvers() {
  std::vector<std::string> out;
  if (const char* env = std::getenv("VX_FIX_DEFAULT_RESOLVERS"); env && *env) {
    std::string s = env;
    for (std::size_t start = 0;;) {
      auto comma = s.find(',', start);
      auto item = trim(s.substr(start, comma - start));
      if (!item.empty()) out.push_back(item);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  if (out.empty()) out = {"1.1.1.1", "8.8.8.8"};
  return out;
}

std::vector<std::string> checked_resolvers(const std::optional<std::vector<std::string>>& given) {
  std::vector<std::string> list = given && !given->empty() ? *given : default_resolvers();
  if (list.size() > 3) throw CommandError("Too many DNS resolvers (max 3).");
  std::vector<std::string> out;
  for (const auto& r : list) {
    auto t = trim(r);
    if (!is_ip(t)) throw CommandError(fmt::format("Not a valid IP address: {}", t));
    out.push_back(t);
  }
  return out;
}

}  // namespace

std::string check_safe_value(const std::string& value, const std::string& label) {
  if (value.empty()) throw CommandError(fmt::format("Empty {}.", label));
  if (value.size() > 64) throw CommandError(fmt::format("{} is too long.", label));
  // No spaces: a value is one argument of a root command. No leading "-":
  // it would be read as an option.
  for (char ch : value) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
              ch == '.' || ch == ':' || ch == '_';
    if (!ok) throw CommandError(fmt::format("Refusing unsafe {}: {}", label, value));
  }
  if (value.front() == '-') throw CommandError(fmt::format("Refusing unsafe {}: {}", label, value));
  return value;
}

std::string require_interface_name(const std::optional<std::string>& interface) {
  std::string t = interface ? trim(*interface) : "";
  if (t.empty()) throw CommandError("No network interface was provided for this fix.");
  return check_safe_value(t, "interface name");
}

FixPlan plan_fix(const FixRequest& req) {
  const std::string& id = req.fix_id;
  if (id == "flush-dns") return {{"resolvectl", "flush-caches"}, {}};
  if (id == "renew-dhcp") return {{"nmcli", "device", "reapply", require_interface_name(req.interface)}, {}};
  if (id == "reset-interface") {
    // One privileged run for both steps, so a refused second prompt cannot
    // leave the interface down.
    auto dev = require_interface_name(req.interface);
    return {{"ip", "-batch", "-"}, fmt::format("link set dev {0} down\nlink set dev {0} up\n", dev)};
  }
  if (id == "set-mtu") {
    auto dev = require_interface_name(req.interface);
    if (!req.mtu) throw CommandError("No MTU value was provided for this fix.");
    if (*req.mtu < 576 || *req.mtu > 9000)
      throw CommandError(fmt::format("MTU {} is outside the safe range (576–9000).", *req.mtu));
    return {{"ip", "link", "set", "dev", dev, "mtu", std::to_string(*req.mtu)}, {}};
  }
  if (id == "set-dns-resolver") {
    auto dev = require_interface_name(req.interface);
    FixPlan p{{"resolvectl", "dns", dev}, {}};
    for (auto& r : checked_resolvers(req.resolvers)) p.argv.push_back(r);
    return p;
  }
  throw CommandError(fmt::format("Fix '{}' is not available on this build.", id));
}

}  // namespace vx::remediation
