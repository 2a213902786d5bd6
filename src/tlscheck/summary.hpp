#pragma once
// What a certificate says, in the terms the inspection shows.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <openssl/x509.h>

namespace vx {

struct CertificateSummary {
  std::string subject, issuer;
  std::string not_before, not_after;
  std::int64_t days_remaining = 0;
  std::vector<std::string> sans;
  std::string serial;
  std::string sig_alg;
  std::string version;
  bool expired = false;
  bool self_signed = false;
};

// The summary of one certificate as of `now` (seconds since the epoch).
CertificateSummary certificate_summary(X509* cert, std::time_t now);

std::string distinguished_name_text(const X509_NAME* name);

}  // namespace vx
