#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dns/answer_json.hpp"
#include "dns/dns.hpp"
#include "dns/exchange.hpp"
#include "dns/wire_check.hpp"

// A reply from the wire as the exchange takes it (the id it carries counts
// as the one asked), then every message judged whole: the decoder must take
// it, and every answer is formatted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ldns_rdf* question = ldns_dname_new_frm_str("www.example.test.");
  vx::ByteView msg(data, size);
  std::uint16_t id = size >= 2 ? vx::load_be16(data) : 0;
  if (auto pkt = vx::decode_reply(msg, id, question, LDNS_RR_TYPE_A))
    (void)vx::dump_json(vx::dns_answer_records(ldns_pkt_answer(pkt.get())));
  if (!vx::dns_message_well_formed(msg)) return 0;
  ldns_pkt* pkt = nullptr;
  if (ldns_wire2pkt(&pkt, data, size) != LDNS_STATUS_OK) std::abort();
  (void)vx::dns_reply_matches(pkt, ldns_pkt_id(pkt), question, LDNS_RR_TYPE_A);
  (void)vx::dump_json(vx::dns_answer_records(ldns_pkt_answer(pkt)));
  ldns_pkt_free(pkt);
  return 0;
}
