#include "terminal/telnet_filter.hpp"

#include <utility>

namespace vx {

namespace {

void command(std::string& out, unsigned char verb, unsigned char option) {
  out += {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// The server offers (WILL) or withdraws (WONT) an option of its side.
void server_side(std::string& replies, TelnetOptions& o, unsigned char verb, unsigned char option) {
  bool* agreed = option == kOptEcho              ? &o.server_echoes
                 : option == kOptSuppressGoAhead ? &o.server_no_go_ahead
                                                 : nullptr;
  if (verb == kWill) {
    if (!agreed) {
      command(replies, kDont, option);
      return;
    }
    if (!*agreed) command(replies, kDo, option);
    *agreed = true;
  } else if (agreed && *agreed) {
    *agreed = false;
    command(replies, kDont, option);
  }
}

// The server asks (DO) or forbids (DONT) an option of the client's side.
void client_side(std::string& replies, TelnetOptions& o, unsigned char verb, unsigned char option) {
  bool* agreed = option == kOptWindowSize     ? &o.window_size
                 : option == kOptTerminalType ? &o.terminal_type
                                              : nullptr;
  if (verb == kDo) {
    if (!agreed) {
      command(replies, kWont, option);
      return;
    }
    if (*agreed) return;
    *agreed = true;
    command(replies, kWill, option);
    if (option == kOptWindowSize) replies += telnet_window_size(o.cols, o.rows);
  } else if (agreed && *agreed) {
    *agreed = false;
    command(replies, kWont, option);
  }
}

void subnegotiation(std::string& replies, const TelnetOptions& o, std::string_view body) {
  if (o.terminal_type && body.size() >= 2 && static_cast<unsigned char>(body[0]) == kOptTerminalType &&
      static_cast<unsigned char>(body[1]) == kTerminalTypeSend) {
    replies += {static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kOptTerminalType),
                static_cast<char>(kTerminalTypeIs)};
    replies += kTelnetTerminalType;
    replies += {static_cast<char>(kIac), static_cast<char>(kSe)};
  }
}

}  // namespace

std::string telnet_window_size(std::uint16_t cols, std::uint16_t rows) {
  std::string out{static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kOptWindowSize)};
  for (unsigned v : {unsigned{cols} >> 8, cols & 0xffu, unsigned{rows} >> 8, rows & 0xffu}) {
    out += static_cast<char>(v);
    if (v == kIac) out += static_cast<char>(kIac);
  }
  out += {static_cast<char>(kIac), static_cast<char>(kSe)};
  return out;
}

TelnetFiltered telnet_filter(std::string& pending, TelnetOptions& options) {
  TelnetFiltered r;
  const std::size_t n = pending.size();
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(pending[i]); };
  std::size_t i = 0;
  std::size_t keep_from = n;  // start of a cut-off command, n when none
  while (i < n) {
    unsigned char c = at(i);
    if (c != kIac) {
      r.output += static_cast<char>(c);
      ++i;
      continue;
    }
    if (i + 1 >= n) {
      keep_from = i;
      break;
    }
    unsigned char cmd = at(i + 1);
    if (cmd == kIac) {
      r.output += static_cast<char>(kIac);
      i += 2;
    } else if (cmd == kWill || cmd == kWont || cmd == kDo || cmd == kDont) {
      if (i + 2 >= n) {
        keep_from = i;
        break;
      }
      if (cmd == kWill || cmd == kWont)
        server_side(r.replies, options, cmd, at(i + 2));
      else
        client_side(r.replies, options, cmd, at(i + 2));
      i += 3;
    } else if (cmd == kSb) {
      std::size_t j = i + 2;
      while (j + 1 < n && !(at(j) == kIac && at(j + 1) == kSe)) ++j;
      if (j + 1 < n) {
        subnegotiation(r.replies, options, std::string_view(pending).substr(i + 2, j - (i + 2)));
        i = j + 2;
        continue;
      }
      // No end yet: wait for more, unless it has grown past the limit.
      if (n - (i + 2) > kMaxSubnegotiation) {
        pending.clear();
        return r;
      }
      keep_from = i;
      break;
    } else {
      i += 2;
    }
  }
  pending.erase(0, keep_from);
  return r;
}

std::string telnet_encode_input(std::string_view typed, bool& after_cr) {
  std::string out;
  out.reserve(typed.size() + typed.size() / 8 + 1);
  for (std::size_t i = 0; i < typed.size(); ++i) {
    auto c = static_cast<unsigned char>(typed[i]);
    bool follows_cr = std::exchange(after_cr, false);
    if (c == '\n' && follows_cr) continue;  // its line feed has gone already
    if (c == '\r') {
      out += "\r\n";
      after_cr = true;
    } else if (c == kIac) {
      out += {static_cast<char>(kIac), static_cast<char>(kIac)};
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace vx
