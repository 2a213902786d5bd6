#pragma once
#include <string>

#include "dns/ldns.hpp"

namespace vx {

class Catalogue;
void register_dns_commands(Catalogue& c);

// "4.3.2.1.in-addr.arpa." / 32 nibbles + "ip6.arpa."; empty when `ip` is no address.
std::string reverse_lookup_name(const std::string& ip);
// The text forms of one record's owner name and data.
std::string dns_record_owner(const ldns_rr* rr);
std::string dns_record_value(const ldns_rr* rr);

}  // namespace vx
