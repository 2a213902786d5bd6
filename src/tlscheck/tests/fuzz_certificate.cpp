#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>

#include "tlscheck/summary.hpp"
#include "tlscheck/summary_json.hpp"
#include "util/json.hpp"

// A certificate as a server sends it (DER), summarised as the inspection shows it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const unsigned char* p = data;
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(size));
  if (!cert) return 0;
  // As the channels send it: bytes that are not UTF-8 become U+FFFD.
  (void)vx::dump_json(vx::certificate_summary_json(vx::certificate_summary(cert, 1'700'000'000)));
  X509_free(cert);
  return 0;
}
