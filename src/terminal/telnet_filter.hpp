#pragma once
// The telnet client's option handling: every offer is refused, nothing is
// remembered. A pure function over the bytes received so far.
#include <string>
#include <string_view>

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

// What the user typed, as the network virtual terminal wants it (no option
// is ever agreed, so the session never leaves that mode): a carriage return
// is followed by a line feed, and a data byte 255 is doubled. `after_cr`
// carries, from one piece to the next, that the last piece ended in a
// carriage return, so a line feed that follows it is not doubled.
std::string telnet_encode_input(std::string_view typed, bool& after_cr);

}  // namespace vx
