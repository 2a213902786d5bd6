#pragma once
// The telnet client's option handling: every offer is refused, nothing is
// remembered. A pure function over the bytes received so far.
#include <string>

namespace vx {

inline constexpr unsigned char kIac = 255, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kSb = 250,
                               kSe = 240;
// Bytes an unfinished subnegotiation may hold before it is thrown away.
inline constexpr std::size_t kMaxSubnegotiation = 1024;

struct TelnetFiltered {
  std::string output;   // what the pane shows
  std::string replies;  // refusals to send, in order
};

// Scans `pending` from its start; a command cut off at the end stays in
// `pending` (from its IAC on) for the next read, the rest is removed.
TelnetFiltered telnet_filter(std::string& pending);

}  // namespace vx
