#pragma once
// Phase timings of one HTTPS request to the probe host.
#include <chrono>
#include <optional>
#include <string>

namespace vx::health {

struct WebTimings {
  std::optional<double> dns_ms;
  std::optional<double> connect_ms;
  std::optional<double> tls_ms;
  std::optional<double> ttfb_ms;
};

// How long the web probe waits for its own lookup of the host: longer than
// the DNS probe's 3 s, so a slow resolver still shows in the timings.
inline constexpr std::chrono::seconds kWebLookupLimit{5};

// Resolve (kWebLookupLimit), connect (2 s), TLS handshake with certificate and host-name
// verification, then the time to the first byte of the answer to "GET /".
WebTimings web_timing_probe(const std::string& host);

}  // namespace vx::health
