#pragma once
// Inspection of a TLS server's leaf certificate.
#include <chrono>
#include <cstdint>
#include <string>

#include "util/json.hpp"
#include "util/result.hpp"

namespace vx {

class Catalogue;
class PendingLookup;
void register_tlscheck_commands(Catalogue& c);

// Connect and handshake together, whatever the server does.
inline constexpr std::chrono::milliseconds kTlsInspectLimit{15000};

// Connects, completes a handshake that accepts any certificate, and
// summarises the leaf; or why it could not. The limit counts from `asked`;
// `started` is the lookup of `host` begun at dispatch, if any.
Result<Json> inspect_tls_certificate(
    const std::string& host, std::uint16_t port, std::chrono::milliseconds limit = kTlsInspectLimit,
    std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now(),
    PendingLookup* started = nullptr);

}  // namespace vx
