/*
 * Turns an ldns answer list into JSON rows, with the owner and value text made by the record
 * helpers.
 */
#include "dns/answer_json.hpp"

#include "util/utf8.hpp"

namespace vx {

Json dns_answer_records(const ldns_rr_list* answer, bool from_hosts) {
  Json out = Json::array();
  // A null list gives an empty array.
  for (std::size_t i = 0; answer && i < ldns_rr_list_rr_count(answer); ++i) {
    const ldns_rr* rr = ldns_rr_list_rr(answer, i);
    // ldns allocates this string, so it is freed once the row has its copy.
    char* type = ldns_rr_type2str(ldns_rr_get_type(rr));
    Json r = Json::object();
    r["name"] = sanitize_utf8(dns_record_owner(rr));
    r["rtype"] = type ? type : "";
    r["ttl"] = from_hosts ? Json(nullptr) : Json(ldns_rr_ttl(rr));
    r["value"] = dns_record_value(rr);
    LDNS_FREE(type);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace vx
