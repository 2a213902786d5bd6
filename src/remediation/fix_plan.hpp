#pragma once
// What each fix runs with administrator rights, after its values are checked.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/elevate.hpp"
#include "util/result.hpp"

namespace vx::remediation {

struct FixRequest {
  std::string fix_id;
  std::optional<std::string> interface;
  std::optional<std::uint32_t> mtu;
  std::optional<std::vector<std::string>> resolvers;
};

// What a fix uses when the request leaves it out, an application setting; a
// test build may name other resolvers (util/test_settings.hpp).
struct FixSettings {
  std::vector<std::string> default_resolvers = {"1.1.1.1", "8.8.8.8"};
};

// One privileged program run: its argument list (every value its own
// argument; the program, and any program it runs, by the absolute path root
// finds in its own folders) and what it reads on standard input.
struct FixPlan {
  std::vector<std::string> argv;
  std::string input;
};

// The plan of a request, or the user's text when a value is missing or
// unsafe or nothing on this machine can carry the fix out; nothing
// privileged runs in that case. Renewing and flushing first ask, without
// privileges, what is in charge here.
Result<FixPlan> plan_fix(const FixRequest& req, const FixSettings& settings, const Elevation& root);

// Renews with whatever manages the interface: NetworkManager, then
// systemd-networkd, then dhclient.
Result<FixPlan> plan_renew_dhcp(const std::string& dev, const Elevation& root);
// Flushes the caches that run here: systemd-resolved and/or nscd.
Result<FixPlan> plan_flush_dns(const Elevation& root);

Result<std::string> check_safe_value(const std::string& value, const std::string& label);
Result<std::string> require_interface_name(const std::optional<std::string>& interface);

}  // namespace vx::remediation
