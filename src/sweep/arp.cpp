#include <arpa/inet.h>
#include <fmt/format.h>

#include <cctype>

#include "sweep/sweep_parts.hpp"

namespace vx {

namespace {

std::optional<std::string> hardware_address(const std::string& token) {
  char sep = token.find(':') != std::string::npos ? ':' : token.find('-') != std::string::npos ? '-' : 0;
  if (!sep) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    auto at = token.find(sep, start);
    parts.push_back(token.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  if (parts.size() != 6) return std::nullopt;
  std::string out;
  for (const auto& p : parts) {
    if (p.empty() || p.size() > 2 || p.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return std::nullopt;
    if (!out.empty()) out.push_back(':');
    out += fmt::format("{:02x}", std::stoul(p, nullptr, 16));
  }
  return out;
}

}  // namespace

std::map<std::uint32_t, std::string> parse_arp_output(std::string_view text) {
  std::map<std::uint32_t, std::string> table;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(start, nl - start);
    start = nl + 1;
    std::optional<std::uint32_t> ip;
    std::optional<std::string> mac;
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      std::size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
      if (j == i) break;
      std::string token(line.substr(i, j - i));
      i = j;
      auto b = token.find_first_not_of("()"), e = token.find_last_not_of("()");
      token = b == std::string::npos ? std::string() : token.substr(b, e - b + 1);
      in_addr a{};
      if (!ip && inet_pton(AF_INET, token.c_str(), &a) == 1) {
        ip = ntohl(a.s_addr);
        continue;
      }
      if (!mac) mac = hardware_address(token);
    }
    if (ip && mac) table[*ip] = *mac;
  }
  return table;
}

}  // namespace vx
