#pragma once
// Certificate summaries as the inspection's answer.
#include "tlscheck/summary.hpp"
#include "util/json.hpp"

namespace vx {

Json certificate_summary_json(const CertificateSummary& s);

}  // namespace vx
