#include <cstddef>
#include <cstdint>

#include "dns/answer_json.hpp"
#include "dns/dns.hpp"

// A reply from the wire: decoded by the codec, then every answer formatted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ldns_pkt* pkt = nullptr;
  if (ldns_wire2pkt(&pkt, data, size) == LDNS_STATUS_OK) {
    (void)vx::dump_json(vx::dns_answer_records(ldns_pkt_answer(pkt)));
    ldns_pkt_free(pkt);
  }
  return 0;
}
