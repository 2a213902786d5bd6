#include "beam/beam_wire.hpp"

#include <fmt/format.h>

#include "util/json.hpp"

namespace vx {

std::string build_announcement(const std::string& name, std::uint16_t port) {
  return "{\"name\":" + Json(name).dump(-1, ' ', false, Json::error_handler_t::replace) +
         ",\"port\":" + std::to_string(port) + "}";
}

std::optional<BeamAnnouncement> parse_announcement(std::span<const std::uint8_t> d) {
  std::string_view text(reinterpret_cast<const char*>(d.data()), d.size());
  Json v = Json::parse(text, nullptr, false);
  if (v.is_discarded() || !v.is_object()) return std::nullopt;
  auto name = v.find("name");
  if (name == v.end() || !name->is_string()) return std::nullopt;
  const auto& s = name->get_ref<const std::string&>();
  if (s.empty() || s.size() > kBeamMaxName) return std::nullopt;
  auto port = v.find("port");
  if (port == v.end() || !port->is_number_unsigned()) return std::nullopt;
  auto p = port->get<std::uint64_t>();
  if (p < 1 || p > 65535) return std::nullopt;
  return BeamAnnouncement{s, static_cast<std::uint16_t>(p)};
}

std::optional<std::string> utf8_error(std::string_view s) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  auto cont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char b = at(i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t width = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    auto invalid = [&](std::size_t n) { return fmt::format("invalid utf-8 sequence of {} bytes from index {}", n, i); };
    auto incomplete = [&] { return fmt::format("incomplete utf-8 byte sequence from index {}", i); };
    if (width == 0) return invalid(1);
    // The second byte's allowed range excludes overlong forms, surrogates
    // and values past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
    if (i + 1 >= s.size()) return incomplete();
    if (at(i + 1) < lo || at(i + 1) > hi) return invalid(1);
    for (std::size_t k = 2; k < width; ++k) {
      if (i + k >= s.size()) return incomplete();
      if (!cont(at(i + k))) return invalid(k);
    }
    i += width;
  }
  return std::nullopt;
}

}  // namespace vx
