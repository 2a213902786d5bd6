// Parser of the profiler program's Wi-Fi report.
#include <array>
#include <charconv>

#include "util/text.hpp"
#include "util/utf8.hpp"
#include "wifi/wifi.hpp"

namespace vx {

namespace {

// Matched as prefixes of a trimmed line. field_line stores only Channel, Security, Signal / Noise
// and BSSID; the other labels are listed so that a line such as "Country Code:" with no value is
// not taken for a network name.
constexpr std::array<const char*, 9> kFieldLabels = {
    "PHY Mode:",       "Channel:",       "Country Code:", "Network Type:", "Security:",
    "Signal / Noise:", "Transmit Rate:", "MCS Index:",    "BSSID:"};

bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The whole string has to be a number: "-52" gives -52, while "", " -52" and "36,1" give nullopt.
// Callers therefore trim or cut the text first.
std::optional<std::int32_t> parse_i32(const std::string& s) {
  std::int32_t v = 0;
  auto first = s.data(), last = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last || s.empty()) return std::nullopt;
  return v;
}

void field_line(WifiNetwork& n, const std::string& t) {
  auto rest = [&](const char* label) { return trim(t.substr(std::string(label).size())); };
  if (starts_with(t, "Channel:")) {
    n.channel = rest("Channel:");
    n.band = band_of_channel(*n.channel);
  } else if (starts_with(t, "Security:")) {
    n.security = rest("Security:");
  } else if (starts_with(t, "Signal / Noise:")) {
    // The label holds a slash itself, so it is cut off before the search for the one between
    // signal and noise: "Signal / Noise: -52 dBm / -90 dBm" leaves " -52 dBm ", then -52.
    std::string v = t.substr(std::string("Signal / Noise:").size());
    v = v.substr(0, v.find('/'));
    for (auto p = v.find("dBm"); p != std::string::npos; p = v.find("dBm")) v.erase(p, 3);
    n.signal = parse_i32(trim(v));
  } else if (starts_with(t, "BSSID:")) {
    n.bssid = rest("BSSID:");
  }
}

}  // namespace

// A band named in the text wins over the number, because channel numbers repeat across bands: "37
// (6GHz)" is 6 GHz, though a bare "37" falls in the 5 GHz range.
std::optional<std::string> band_of_channel(const std::string& c) {
  auto has = [&](const char* s) { return c.find(s) != std::string::npos; };
  if (has("6GHz") || has("6E")) return "6 GHz";
  if (has("5GHz")) return "5 GHz";
  if (has("2GHz") || has("2.4")) return "2.4 GHz";
  std::string t = trim(c);
  auto n = parse_i32(t.substr(0, t.find_first_of(" \t\r\n\f\v")));
  if (n && *n >= 1 && *n <= 14) return "2.4 GHz";
  if (n && *n >= 32 && *n <= 177) return "5 GHz";
  return std::nullopt;
}

std::vector<WifiNetwork> parse_profiler_report(const std::string& report) {
  std::string text = sanitize_utf8(report);
  std::vector<WifiNetwork> out;
  std::optional<WifiNetwork> current;
  bool in_section = false;
  std::size_t header_indent = 0;
  // A moved-from optional still counts as set, so without the reset the next flush would add a
  // second, hollow network.
  auto flush = [&] {
    if (current) out.push_back(std::move(*current));
    current.reset();
  };
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t indent = 0;
    while (indent < line.size() && std::isspace(static_cast<unsigned char>(line[indent]))) ++indent;
    std::string t = trim(line);

    // The heading's own indent becomes the baseline that tells network names and fields, which sit
    // deeper, from the end of the section.
    if (line.find("Current Network Information:") != std::string::npos ||
        line.find("Other Local Wi-Fi Networks:") != std::string::npos) {
      flush();
      in_section = true;
      header_indent = indent;
      continue;
    }
    if (!in_section || t.empty()) continue;
    if (indent <= header_indent) {
      if (t.back() == ':') {
        flush();
        in_section = false;
      } else if (current) {
        field_line(*current, t);
      }
      continue;
    }
    bool labelled = false;
    for (const char* l : kFieldLabels) labelled = labelled || starts_with(t, l);
    // A deeper line that ends in a colon and has no known label opens a network: "Home:" stores
    // the previous one and starts "Home".
    if (t.back() == ':' && !labelled) {
      flush();
      std::string ssid = t;
      while (!ssid.empty() && ssid.back() == ':') ssid.pop_back();
      current = WifiNetwork{ssid, {}, {}, {}, {}, {}};
    } else if (current) {
      field_line(*current, t);
    }
  }
  // No heading or name follows the last network, so it is stored here.
  flush();
  return out;
}

}  // namespace vx
