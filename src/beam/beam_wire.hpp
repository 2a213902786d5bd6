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
inline constexpr std::string_view kBeamRequest = "BEAM-PULL 1\n";

struct BeamAnnouncement {
  std::string name;
  std::uint16_t port;
};

// {"name":"...","port":N}, compact.
std::string build_announcement(const std::string& name, std::uint16_t port);
// A valid announcement, or nullopt for anything to ignore.
std::optional<BeamAnnouncement> parse_announcement(std::span<const std::uint8_t> datagram);

}  // namespace vx
