/*
 * Turns a parsed syslog message into its JSON payload, adding names for the facility and severity
 * numbers. Absent fields become null, so the set of keys is the same for every message.
 */
#include "syslog/message_json.hpp"

#include <array>

namespace vx {

namespace {

// Indexed by facility number, 0 to 23; 20 gives "local4".
constexpr std::array<const char*, 24> kFacilityNames = {
    "kern",   "user",   "mail",     "daemon", "auth",   "syslog", "lpr",    "news",
    "uucp",   "cron",   "authpriv", "ftp",    "ntp",    "audit",  "alert",  "clock",
    "local0", "local1", "local2",   "local3", "local4", "local5", "local6", "local7"};
constexpr std::array<const char*, 8> kSeverityNames = {"emerg",   "alert",  "crit", "err",
                                                       "warning", "notice", "info", "debug"};

}  // namespace

Json syslog_message_json(const SyslogMessage& m) {
  Json j = Json::object();
  auto opt_int = [](const std::optional<int>& v) { return v ? Json(*v) : Json(nullptr); };
  auto opt_str = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
  j["facility"] = opt_int(m.facility);
  // The lookup has no range check of its own. It relies on the parser, which accepts priorities
  // below 192 only, so the facility is at most 191 / 8 = 23.
  j["facilityName"] = m.facility ? Json(kFacilityNames[*m.facility]) : Json(nullptr);
  j["severity"] = opt_int(m.severity);
  j["severityName"] = m.severity ? Json(kSeverityNames[*m.severity]) : Json(nullptr);
  j["timestamp"] = opt_str(m.timestamp);
  j["host"] = opt_str(m.host);
  j["message"] = m.message;
  j["raw"] = m.raw;
  return j;
}

}  // namespace vx
