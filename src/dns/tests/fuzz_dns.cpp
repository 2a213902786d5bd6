#include <cstddef>
#include <cstdint>

#include "dns/answer_json.hpp"
#include "dns/dns.hpp"
#include "dns/exchange.hpp"

// A reply from the wire: decoded by the codec, matched against a question,
// then every answer formatted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ldns_rdf* question = ldns_dname_new_frm_str("www.example.test.");
  ldns_pkt* pkt = nullptr;
  if (ldns_wire2pkt(&pkt, data, size) == LDNS_STATUS_OK) {
    (void)vx::dns_reply_matches(pkt, ldns_pkt_id(pkt), question, LDNS_RR_TYPE_A);
    (void)vx::dump_json(vx::dns_answer_records(ldns_pkt_answer(pkt)));
    ldns_pkt_free(pkt);
  }
  return 0;
}
