#pragma once
// The sockets of nearby sharing: the share and listen loops and the pull.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/app.hpp"
#include "stream/stop_signal.hpp"
#include "util/result.hpp"

namespace vx {

inline constexpr auto kBeamPullLimit = std::chrono::seconds(30);
// A peer that connects but does not read holds the share no longer than
// this in all, and no longer than the stall limit without taking a byte.
inline constexpr auto kBeamWriteLimit = std::chrono::seconds(30);
inline constexpr auto kBeamStallLimit = std::chrono::seconds(5);
// A connection must send the pull request within this, and no more than this
// many may wait at once; past that the oldest is dropped.
inline constexpr auto kBeamRequestLimit = std::chrono::seconds(5);
inline constexpr std::size_t kBeamMaxCallers = 16;
// Out of descriptors with no waiting connection to drop, the listener is not
// watched for this long.
inline constexpr auto kBeamAcceptRest = std::chrono::milliseconds(100);

// Serves `payload`, after its header, to the first peer on `listener` that
// sends the pull request and takes it whole, announcing the share every 2
// seconds until then or until stopped; other connections, and a peer that
// stops taking the payload, are closed and the share goes on. Its end is reported
// as "beam://share-ended" {port, delivered}. Owns `listener`.
void beam_share_loop(int listener, std::string payload, std::string name, std::uint16_t port,
                     StopReceiver stop, AppHandle app);
// Reports every valid announcement on `socket` as "beam://discovered" until
// stopped. Owns `socket`.
void beam_listen_loop(int socket, StopReceiver stop, AppHandle app);
// Asks for the payload on the connected `fd` and reads it whole before
// `deadline`; the payload, or an error with the pull texts (`where` is
// "ip:port").
Result<std::string> beam_receive(int fd, const std::string& where,
                                 std::chrono::steady_clock::time_point deadline);
// Pulls the payload from "ip:port"; the payload, or an error with the pull
// texts. The limit counts from `asked`.
Result<std::string> beam_pull(const std::string& ip, std::uint16_t port,
                              std::chrono::milliseconds limit = kBeamPullLimit,
                              std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now());

}  // namespace vx
