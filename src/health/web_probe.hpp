#pragma once
// Phase timings of one HTTPS request to the probe host.
#include <optional>
#include <string>

namespace vx::health {

struct WebTimings {
  std::optional<double> dns_ms;
  std::optional<double> connect_ms;
  std::optional<double> tls_ms;
  std::optional<double> ttfb_ms;
};

// Resolve, connect (2 s), TLS handshake with certificate and host-name
// verification, then the time to the first byte of the answer to "GET /".
WebTimings web_timing_probe(const std::string& host);

}  // namespace vx::health
