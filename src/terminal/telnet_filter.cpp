#include "terminal/telnet_filter.hpp"

#include <utility>

namespace vx {

TelnetFiltered telnet_filter(std::string& pending) {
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
      unsigned char opt = at(i + 2);
      if (cmd == kWill)
        r.replies += {static_cast<char>(kIac), static_cast<char>(kDont), static_cast<char>(opt)};
      if (cmd == kDo)
        r.replies += {static_cast<char>(kIac), static_cast<char>(kWont), static_cast<char>(opt)};
      i += 3;
    } else if (cmd == kSb) {
      std::size_t j = i + 2;
      while (j + 1 < n && !(at(j) == kIac && at(j + 1) == kSe)) ++j;
      if (j + 1 < n) {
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
