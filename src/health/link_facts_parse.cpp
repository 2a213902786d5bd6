// Parsers of system_profiler, ifconfig and netstat output (macOS formats).
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "health/link_facts.hpp"
#include "util/text.hpp"

namespace vx::health {
namespace {

// The lines are views into text, which must outlive them. Blank lines are kept, a carriage return
// at the end is dropped, and a final newline adds no extra empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

// Splits on runs of whitespace, so column padding yields no empty words. The results are views
// into line.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t j = i;
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string remove_all(std::string s, std::string_view what) {
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p)) s.erase(p, what.size());
  return s;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The whole text must be a number: "12x" and empty text give nullopt, as does a value too large
// for T. The plus sign is removed first because from_chars does not accept one.
template <class T>
std::optional<T> read_int(std::string_view s) {
  T v{};
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// Text left over after the number refuses it, so "866 Mbps" gives nullopt and "866" gives 866.
std::optional<double> read_double(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

WifiLinkInfo parse_airport_report(std::string_view out) {
  WifiLinkInfo w;
  bool in_section = false;
  for (auto line : split_lines(out)) {
    if (line.find("Current Network Information:") != std::string_view::npos) {
      in_section = true;
      continue;
    }
    if (!in_section) continue;
    // Counted on the raw line, since trim removes the indentation that tells a network name from
    // the heading of the next section.
    std::size_t indent = 0;
    while (indent < line.size() && std::isspace(static_cast<unsigned char>(line[indent]))) ++indent;
    std::string t = trim(line);
    if (t.empty()) continue;
    bool heading = t.back() == ':';
    // A heading indented by ten columns or fewer closes the section; a deeper one is taken as the
    // network name, so twelve spaces and "Home:" give the ssid "Home".
    if (indent <= 10 && heading && t.find("Current Network Information") == std::string::npos) {
      in_section = false;
      continue;
    }
    if (heading) {
      while (!t.empty() && t.back() == ':') t.pop_back();
      w.ssid = t;
    } else if (starts_with(t, "PHY Mode:")) {
      w.phy = trim(remove_all(t, "PHY Mode:"));
    } else if (starts_with(t, "Channel:")) {
      w.channel = trim(remove_all(t, "Channel:"));
    } else if (starts_with(t, "Signal / Noise:")) {
      // The label contains a slash itself, so it has to go before the split. " -52 dBm / -90 dBm"
      // then gives rssi -52 and noise -90; with no slash or more than one, both stay unset.
      std::string rest = remove_all(t, "Signal / Noise:");
      auto slash = rest.find('/');
      if (slash != std::string::npos && rest.find('/', slash + 1) == std::string::npos) {
        w.rssi = read_int<std::int32_t>(trim(remove_all(rest.substr(0, slash), "dBm")));
        w.noise = read_int<std::int32_t>(trim(remove_all(rest.substr(slash + 1), "dBm")));
      }
    } else if (starts_with(t, "Transmit Rate:")) {
      w.rate = read_double(trim(remove_all(t, "Transmit Rate:")));
    }
  }
  return w;
}

// From "media: autoselect (1000baseT full-duplex)" the speed is 1000baseT and the duplex
// full-duplex, stripped of angle brackets if it has them. With no parentheses, as in "media:
// autoselect", an unset speed becomes the whole text, autoselect.
void parse_ifconfig_media(std::string_view out, LinkFacts& f) {
  for (auto raw : split_lines(out)) {
    std::string line = trim(raw);
    if (starts_with(line, "media:")) {
      std::string s = remove_all(line, "media:");
      auto open = s.find('(');
      auto close = open == std::string::npos ? std::string::npos : s.find(')', open + 1);
      if (close != std::string::npos) {
        auto w = words(std::string_view(s).substr(open + 1, close - open - 1));
        if (!w.empty()) f.speed = std::string(w[0]);
        if (w.size() > 1) f.duplex = remove_all(remove_all(std::string(w[1]), "<"), ">");
      }
      if (!f.speed || f.speed->empty()) f.speed = trim(s);
    } else if (starts_with(line, "status:") && line.size() > 6) {
      f.status = trim(remove_all(line, "status:"));
    }
  }
}

void parse_netstat_counters(std::string_view out, LinkFacts& f) {
  for (auto line : split_lines(out)) {
    auto w = words(line);
    // Only a link row with at least nine words is read, because the counters are picked by
    // position. If the words from the fifth on are 900 2 700 1 0, input errors are 2, output
    // errors 1 and collisions 0. The first such row ends the search.
    if (w.size() > 8 && starts_with(w[2], "<Link")) {
      f.input_errors = read_int<std::uint64_t>(w[5]);
      f.output_errors = read_int<std::uint64_t>(w[7]);
      f.collisions = read_int<std::uint64_t>(w[8]);
      return;
    }
  }
}

}  // namespace vx::health
