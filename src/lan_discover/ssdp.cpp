/*
 * Holds the SSDP search text and turns one answer or NOTIFY into a row. The parser cleans the
 * bytes, splits them into lines, checks the first one, gathers four headers and picks the row's
 * fields from them with fallbacks.
 */
#include <fmt/format.h>

#include "lan_discover/records.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx {

const char* const kSsdpSearch =
    "M-SEARCH * HTTP/1.1\r\n"
    "HOST: 239.255.255.250:1900\r\n"
    "MAN: \"ssdp:discover\"\r\n"
    "MX: 2\r\n"
    "ST: ssdp:all\r\n"
    "USER-AGENT: Vextorin/1.0\r\n"
    "\r\n";

namespace {

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

std::optional<LanDevice> parse_ssdp_message(std::span<const std::uint8_t> msg, const std::string& sender) {
  // Cleaned before splitting, so the header values copied into the row are valid UTF-8.
  std::string text = sanitize_utf8(std::string(reinterpret_cast<const char*>(msg.data()), msg.size()));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = nl + 1;
  }
  // Matches at position 0 only and by case, so "HTTP/1.0" and "http/1.1" are both refused.
  if (lines.empty() || !(lines[0].rfind("HTTP/1.1", 0) == 0 || lines[0].rfind("NOTIFY", 0) == 0))
    return std::nullopt;
  std::optional<std::string> st, usn, server, location;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Splits at the first colon, so a URL in the value keeps its own colons.
    auto colon = lines[i].find(':');
    if (colon == std::string::npos) continue;
    std::string name = upper_ascii(trim(std::string_view(lines[i]).substr(0, colon)));
    std::string value = trim(std::string_view(lines[i]).substr(colon + 1));
    // NT in a NOTIFY plays the part of ST in an answer. They share one slot, and the later line
    // wins.
    if (name == "ST" || name == "NT")
      st = value;
    else if (name == "USN")
      usn = value;
    else if (name == "SERVER")
      server = value;
    else if (name == "LOCATION")
      location = value;
  }
  if (!st && !usn && !server && !location) return std::nullopt;
  LanDevice d;
  d.source = "SSDP";
  d.name = server ? *server : st ? *st : usn ? *usn : sender;
  d.address = location ? *location : sender;
  std::string details;
  if (st) details = "ST " + *st;
  if (usn) details += (details.empty() ? "" : " · ") + ("USN " + *usn);
  if (!details.empty()) d.details = details;
  return d;
}

}  // namespace vx
