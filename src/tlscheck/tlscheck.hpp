#pragma once
// Inspection of a TLS server's leaf certificate.
#include <cstdint>
#include <ctime>
#include <string>

#include <openssl/x509.h>

#include "util/json.hpp"

namespace vx {

class Catalogue;
void register_tlscheck_commands(Catalogue& c);

// Connects, completes a handshake that accepts any certificate, and
// summarises the leaf. Throws CommandError.
Json inspect_tls_certificate(const std::string& host, std::uint16_t port);
// The summary of one certificate as of `now` (seconds since the epoch).
Json certificate_summary(X509* cert, std::time_t now);

std::string distinguished_name_text(const X509_NAME* name);

}  // namespace vx
