#include "beam/beam_wire.hpp"

#include "util/json.hpp"

namespace vx {

std::string build_announcement(const std::string& name, std::uint16_t port) {
  return "{\"name\":" + Json(name).dump(-1, ' ', false, Json::error_handler_t::replace) +
         ",\"port\":" + std::to_string(port) + "}";
}

std::optional<BeamAnnouncement> parse_announcement(std::span<const std::uint8_t> d) {
  std::string_view text(reinterpret_cast<const char*>(d.data()), d.size());
  // An announcement naming a member twice could be read two ways: ignored.
  auto parsed = parse_json(text);
  if (!parsed || !parsed->duplicate_keys.empty() || !parsed->value.is_object()) return std::nullopt;
  const Json& v = parsed->value;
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

}  // namespace vx
