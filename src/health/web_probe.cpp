#include "health/web_probe.hpp"

#include "util/deadline.hpp"
#include "util/https.hpp"

namespace vx::health {

WebTimings web_timing_probe(const std::string& host, const std::string& ca_file,
                            std::chrono::steady_clock::time_point asked) {
  HttpsPhases phases;
  Deadline limit(kWebLookupLimit + kWebAnswerLimit, asked);
  HttpsRequest r;
  r.url = "https://" + host + "/";
  r.ca_file = ca_file;
  r.deadline = &limit;
  r.connect_ms = std::chrono::milliseconds(kWebLookupLimit).count();
  r.follow_redirects = false;
  // Only the timings count: a bound of no bytes ends the exchange at the
  // answer's first byte of body.
  r.max_bytes = 0;
  r.phases = &phases;
  r.area = "health";
  (void)https_get(r);
  return WebTimings{phases.lookup_ms, phases.connect_ms, phases.tls_ms, phases.first_byte_ms};
}

}  // namespace vx::health
