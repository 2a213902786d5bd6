/*
 * Wraps an error message for the page and guesses from its wording whether missing privileges
 * caused it.
 */
#include "mtr/error_json.hpp"

#include "util/text.hpp"

namespace vx {

Json mtr_error_payload(const std::string& message) {
  static const char* const kPrivilegeHints[] = {"permission", "privilege", "denied", "not permitted",
                                                "operation not"};
  std::string lower = to_lower_ascii(message);
  // The closing parenthesis matters: without it "(os error 1" would also match "(os error 111)".
  bool needs =
      lower.find("(os error 1)") != std::string::npos || lower.find("(os error 13)") != std::string::npos;
  for (const char* hint : kPrivilegeHints) needs = needs || lower.find(hint) != std::string::npos;
  Json j = Json::object();
  j["message"] = message;
  j["needsPrivilege"] = needs;
  return j;
}

}  // namespace vx
