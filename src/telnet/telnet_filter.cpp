#include "telnet/telnet_filter.hpp"

namespace vx {

TelnetFiltered telnet_filter(std::string& pending) {
  TelnetFiltered out;
  const std::size_t n = pending.size();
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(pending[i]); };
  std::size_t i = 0;
  while (i < n) {
    if (at(i) != kIac) {
      out.output.push_back(pending[i++]);
      continue;
    }
    if (i + 1 >= n) break;  // IAC at the end: wait for more
    unsigned char cmd = at(i + 1);
    if (cmd == kIac) {
      out.output.push_back(static_cast<char>(kIac));
      i += 2;
    } else if (cmd == kWill || cmd == kWont || cmd == kDo || cmd == kDont) {
      if (i + 2 >= n) break;  // option byte still to come
      unsigned char opt = at(i + 2);
      if (cmd == kWill) out.replies += {static_cast<char>(kIac), static_cast<char>(kDont), static_cast<char>(opt)};
      if (cmd == kDo) out.replies += {static_cast<char>(kIac), static_cast<char>(kWont), static_cast<char>(opt)};
      i += 3;
    } else if (cmd == kSb) {
      std::size_t end = std::string::npos;
      for (std::size_t k = i + 2; k + 1 < n; ++k)
        if (at(k) == kIac && at(k + 1) == kSe) {
          end = k;
          break;
        }
      if (end == std::string::npos) {
        if (n - (i + 2) > kMaxSubnegotiation) {
          // Never ends within bounds: drop it all rather than buffer forever.
          pending.clear();
          return out;
        }
        break;
      }
      i = end + 2;
    } else {
      i += 2;  // any other command: dropped
    }
  }
  pending.erase(0, i);
  return out;
}

}  // namespace vx
