#pragma once
// What each fix runs with administrator rights, after its values are checked.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::remediation {

struct FixRequest {
  std::string fix_id;
  std::optional<std::string> interface;
  std::optional<std::uint32_t> mtu;
  std::optional<std::vector<std::string>> resolvers;
};

// One privileged program run: its argument list (every value its own
// argument) and what it reads on standard input.
struct FixPlan {
  std::vector<std::string> argv;
  std::string input;
};

// The plan of a request, or CommandError with the user's text when a value
// is missing or unsafe; nothing runs in that case.
FixPlan plan_fix(const FixRequest& req);

std::string check_safe_value(const std::string& value, const std::string& label);
std::string require_interface_name(const std::optional<std::string>& interface);

}  // namespace vx::remediation
