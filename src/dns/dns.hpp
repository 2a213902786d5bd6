#pragma once
#include <string>

#include "dns/ldns.hpp"

#include "util/json.hpp"

namespace vx {

class Catalogue;
void register_dns_commands(Catalogue& c);

// "4.3.2.1.in-addr.arpa." / 32 nibbles + "ip6.arpa."; empty when `ip` is no address.
std::string reverse_lookup_name(const std::string& ip);
// The text form of one record's data.
std::string dns_record_value(const ldns_rr* rr);
// One DnsRecord per answer record, in order.
Json dns_answer_records(const ldns_rr_list* answer);

}  // namespace vx
