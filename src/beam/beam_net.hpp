#pragma once
// The sockets of nearby sharing: the share and listen loops and the pull.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/app.hpp"
#include "stream/stop_signal.hpp"

namespace vx {

inline constexpr auto kBeamPullLimit = std::chrono::seconds(30);
// A peer that connects but does not read holds the share no longer than this.
inline constexpr auto kBeamWriteLimit = std::chrono::seconds(30);

// Serves `payload` to the first peer that connects to `listener`, announcing
// the share every 2 seconds until then or until stopped. Owns `listener`.
void beam_share_loop(int listener, std::string payload, std::string name, std::uint16_t port,
                     StopReceiver stop);
// Reports every valid announcement on `socket` as "beam://discovered" until
// stopped. Owns `socket`.
void beam_listen_loop(int socket, StopReceiver stop, AppHandle app);
// Pulls the payload from "ip:port"; throws CommandError with the pull texts.
std::string beam_pull(const std::string& ip, std::uint16_t port,
                      std::chrono::milliseconds limit = kBeamPullLimit);

}  // namespace vx
