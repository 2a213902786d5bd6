/*
 * Splits a line at whitespace, reads the first token as the hop number and sorts the rest, left to
 * right, into latencies, address and host name. A later address or dotted name replaces an earlier
 * one, so the last responder on a line is kept.
 */
#include "traceroute/hop_line.hpp"

#include <cctype>
#include <sstream>

namespace vx {

namespace {

std::optional<std::uint32_t> parse_hop_number(std::string_view t) {
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  // Ten digits are enough for any 32-bit number and cannot overflow the 64-bit sum; 4294967296
  // passes here and is refused after the loop.
  if (t.empty() || t.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > 0xffffffffULL) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

bool only_address_chars(const std::string& t) {
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':')) return false;
  return true;
}

bool has_digit(const std::string& t) {
  for (char c : t)
    if (std::isdigit(static_cast<unsigned char>(c))) return true;
  return false;
}

}  // namespace

std::optional<TracerouteHop> parse_hop_line(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  if (tokens.empty()) return std::nullopt;
  auto hop = parse_hop_number(tokens[0]);
  if (!hop) return std::nullopt;

  TracerouteHop rec;
  rec.hop = *hop;
  std::string hostname, ip;
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "*") {
      rec.latencies.push_back("*");
    } else if (i + 1 < tokens.size() && tokens[i + 1] == "ms") {
      rec.latencies.push_back(t + " ms");
      // Without this skip "ms", having no digit, could be taken for a host name.
      ++i;
    } else if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
      ip = t.substr(1, t.size() - 2);
    } else if (t.find_first_of(".:") != std::string::npos) {
      (only_address_chars(t) ? ip : hostname) = t;
    } else if (hostname.empty() && !has_digit(t)) {
      hostname = t;
    }
  }
  // Neither field stays empty: "5 gateway 0.5 ms" gives "gateway" for both, a line of stars "*".
  if (hostname.empty() && ip.empty())
    hostname = ip = "*";
  else if (ip.empty())
    ip = hostname;
  else if (hostname.empty())
    hostname = ip;
  rec.hostname = hostname;
  rec.ip = ip;
  return rec;
}

}  // namespace vx
