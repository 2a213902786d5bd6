/*
 * Builds and parses the two things nearby sharing sends: the header line before a payload and the
 * JSON announcement datagram. Each builder has a parser that must accept what it writes, so a
 * format change has to be made on both sides. The parsers take input from the network and answer
 * nullopt to whatever does not fit, without saying why.
 */
#include "beam/beam_wire.hpp"

#include <openssl/evp.h>

#include <charconv>

#include "util/json.hpp"

namespace vx {

std::string beam_sha256_hex(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: the byte 0xa5 gives "a5". The receiver compares digests as strings, so the
    // case of the digits matters.
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

std::string build_payload_header(std::string_view payload) {
  return std::string(kBeamPayloadTag) + std::to_string(payload.size()) + " " + beam_sha256_hex(payload) +
         "\n";
}

std::optional<BeamPayloadHeader> parse_payload_header(std::string_view line) {
  if (!line.starts_with(kBeamPayloadTag)) return std::nullopt;
  line.remove_prefix(kBeamPayloadTag.size());
  auto space = line.find(' ');
  // A length has 1 to 19 digits; 19 digits always fit in 64 bits.
  if (space == std::string_view::npos || space == 0 || space > 19) return std::nullopt;
  std::string_view digits = line.substr(0, space), hex = line.substr(space + 1);
  // "0" is a length but "007" is not, so each length has one spelling.
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  std::size_t length = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  // from_chars stops at the first non-digit, so "12x" is caught by `end` and not by `ec`.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (hex.size() != 64 || hex.find_first_not_of("0123456789abcdef") != std::string_view::npos)
    return std::nullopt;
  return BeamPayloadHeader{length, std::string(hex)};
}

std::string build_announcement(const std::string& name, std::uint16_t port) {
  // Dumping the name as JSON escapes its quotes and control characters; with `replace`, invalid
  // UTF-8 becomes a replacement character where the default would throw.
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
  // Negative numbers, fractions and strings such as "80" are all refused.
  if (port == v.end() || !port->is_number_unsigned()) return std::nullopt;
  auto p = port->get<std::uint64_t>();
  // The range is checked at 64 bits, before the cast: 65537 would otherwise turn into port 1.
  if (p < 1 || p > 65535) return std::nullopt;
  return BeamAnnouncement{s, static_cast<std::uint16_t>(p)};
}

}  // namespace vx
