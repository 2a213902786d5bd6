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

// How long the web probe waits for its lookup of the host, connect and
// handshake together: longer than the DNS probe's 3 s, so a slow resolver
// still shows in the timings.
inline constexpr std::chrono::seconds kWebLookupLimit{5};
// What the answer's first byte may take on top.
inline constexpr std::chrono::seconds kWebAnswerLimit{2};

// "GET /" over the HTTPS client (certificate and host name verified; trust
// anchors from `ca_file` when given, else the system's): the lookup,
// connect and handshake times and the time to the first byte of the answer,
// each as far as the exchange got. Its limits count from `asked`.
WebTimings web_timing_probe(const std::string& host, const std::string& ca_file,
                            std::chrono::steady_clock::time_point asked);

}  // namespace vx::health
