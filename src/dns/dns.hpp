#pragma once
#include <string>
#include <vector>

#include "dns/ldns.hpp"

namespace vx {

class Catalogue;
struct ResolverOptions;
void register_dns_commands(Catalogue& c);

// "4.3.2.1.in-addr.arpa." / 32 nibbles + "ip6.arpa."; empty when `ip` is no address.
std::string reverse_lookup_name(const std::string& ip);
// The text forms of one record's owner name and data.
std::string dns_record_owner(const ldns_rr* rr);
std::string dns_record_value(const ldns_rr* rr);
// The names a question for `name` asks in turn under the system
// configuration, as the C library's search goes: a name with fewer dots
// than ndots under each search domain first, then as given; one with
// enough, as given first; one ending in "." only as given.
std::vector<std::string> dns_search_names(const std::string& name, const std::vector<std::string>& search,
                                          const ResolverOptions& options);

}  // namespace vx
