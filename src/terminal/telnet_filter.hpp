#pragma once
// The telnet client's option handling, as a terminal client negotiates: the
// server may echo and drop go-ahead, the client tells its window size and
// terminal type; every other offer is refused. A pure function over the
// bytes received so far and the options agreed.
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

inline constexpr unsigned char kIac = 255, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kSb = 250,
                               kSe = 240;
inline constexpr unsigned char kOptEcho = 1, kOptSuppressGoAhead = 3, kOptTerminalType = 24,
                               kOptWindowSize = 31;
inline constexpr unsigned char kTerminalTypeIs = 0, kTerminalTypeSend = 1;
inline constexpr std::string_view kTelnetTerminalType = "xterm-256color";
// Bytes an unfinished subnegotiation may hold before it is thrown away.
inline constexpr std::size_t kMaxSubnegotiation = 1024;

// What has been agreed with the server, and the size to tell it.
struct TelnetOptions {
  bool server_echoes = false;       // WILL ECHO accepted
  bool server_no_go_ahead = false;  // WILL SUPPRESS-GO-AHEAD accepted
  bool window_size = false;         // DO NAWS accepted
  bool terminal_type = false;       // DO TERMINAL-TYPE accepted
  std::uint16_t cols = 80, rows = 24;
};

struct TelnetFiltered {
  std::string output;   // what the pane shows
  std::string replies;  // answers to send, in order
};

// Scans `pending` from its start; a command cut off at the end stays in
// `pending` (from its IAC on) for the next read, the rest is removed. An
// option is answered only when its state changes, so no answer loops.
TelnetFiltered telnet_filter(std::string& pending, TelnetOptions& options);

// IAC SB NAWS with the window's size, a 255 among its bytes doubled.
std::string telnet_window_size(std::uint16_t cols, std::uint16_t rows);

// What the user typed, as the network virtual terminal wants it (binary
// transmission is never agreed, so the session stays in that mode): a
// carriage return is followed by a line feed, and a data byte 255 is
// doubled. `after_cr` carries, from one piece to the next, that the last
// piece ended in a carriage return, so a line feed that follows it is not
// doubled.
std::string telnet_encode_input(std::string_view typed, bool& after_cr);

}  // namespace vx
