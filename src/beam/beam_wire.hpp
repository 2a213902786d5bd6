#pragma once
// What nearby sharing puts on the wire: the announcement datagram and the
// checks a received payload must pass.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vx {

inline constexpr std::uint16_t kBeamPort = 8282;
inline constexpr std::size_t kBeamMaxPayload = 4194304;
inline constexpr std::size_t kBeamMaxName = 255;
// What a receiver sends first on the payload connection. The share serves
// only a peer that sends it, so a port scan or a stray connection cannot
// take the payload's one delivery.
inline constexpr std::string_view kBeamRequest = "BEAM-PULL 2\n";
// The share answers with one header line, "BEAM-PAYLOAD <length> <SHA-256
// in hex>\n", then the payload's bytes, so the receiver can tell a whole
// payload from one cut short.
inline constexpr std::string_view kBeamPayloadTag = "BEAM-PAYLOAD ";
inline constexpr std::size_t kBeamMaxHeader = 96;

struct BeamAnnouncement {
  std::string name;
  std::uint16_t port;
};

struct BeamPayloadHeader {
  std::size_t length;
  std::string sha256;  // lower-case hex
};

// The lower-case hex SHA-256 of `data`.
std::string beam_sha256_hex(std::string_view data);
// The header line (with its "\n") that goes before `payload`.
std::string build_payload_header(std::string_view payload);
// The header from its line (without "\n"), or nullopt when it is not one.
std::optional<BeamPayloadHeader> parse_payload_header(std::string_view line);

// {"name":"...","port":N}, compact.
std::string build_announcement(const std::string& name, std::uint16_t port);
// A valid announcement, or nullopt for anything to ignore.
std::optional<BeamAnnouncement> parse_announcement(std::span<const std::uint8_t> datagram);

}  // namespace vx
