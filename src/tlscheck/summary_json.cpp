/*
 * Copies a certificate summary into a JSON object under camelCase keys, which readers of the
 * answer depend on; values pass through without further formatting.
 */
#include "tlscheck/summary_json.hpp"

namespace vx {

Json certificate_summary_json(const CertificateSummary& s) {
  Json j = Json::object();
  j["subject"] = s.subject;
  j["issuer"] = s.issuer;
  j["notBefore"] = s.not_before;
  j["notAfter"] = s.not_after;
  j["daysRemaining"] = s.days_remaining;
  j["sans"] = s.sans;
  j["serial"] = s.serial;
  j["sigAlg"] = s.sig_alg;
  j["version"] = s.version;
  j["expired"] = s.expired;
  j["selfSigned"] = s.self_signed;
  return j;
}

}  // namespace vx
