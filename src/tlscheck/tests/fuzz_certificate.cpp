#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>

#include "tlscheck/summary.hpp"
#include "tlscheck/summary_json.hpp"

// A certificate as a server sends it (DER), summarised as the inspection shows it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const unsigned char* p = data;
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(size));
  if (!cert) return 0;
  (void)vx::certificate_summary_json(vx::certificate_summary(cert, 1'700'000'000)).dump();
  X509_free(cert);
  return 0;
}
