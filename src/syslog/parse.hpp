#pragma once
// Turns one received syslog datagram into the fields the front end shows.
#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct SyslogMessage {
  std::optional<int> facility;  // with severity: both set or both absent
  std::optional<int> severity;
  std::optional<std::string> timestamp;
  std::optional<std::string> host;
  std::string message;
  std::string raw;
};

SyslogMessage parse_syslog_datagram(std::string_view bytes);

// Removes the leading structured-data elements ("[id k=\"v\"]...") of an
// RFC 5424 rest, quoted values and escapes honoured. Nullopt when the text
// does not start with a complete element.
std::optional<std::string_view> strip_structured_data(std::string_view rest);

}  // namespace vx
