#pragma once
// Telnet option refusal: the client offers and accepts nothing and keeps no
// option state. Stateless apart from the bytes of a command cut off by the
// end of a read, which stay in `pending` for the next one.
#include <string>

namespace vx {

struct TelnetFiltered {
  std::string output;   // bytes for the terminal
  std::string replies;  // bytes to send back, in the order of their commands
};

inline constexpr unsigned char kIac = 255, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kSb = 250, kSe = 240;
// A subnegotiation longer than this without its end is thrown away.
inline constexpr std::size_t kMaxSubnegotiation = 1024;

// Scans `pending` (previous leftovers plus the new read), removes what it
// consumed and leaves an unfinished command in it.
TelnetFiltered telnet_filter(std::string& pending);

}  // namespace vx
