#pragma once
// Answer records as the rows of a lookup's result.
#include "dns/dns.hpp"
#include "util/json.hpp"

namespace vx {

// One DnsRecord per answer record, in order. Records of the hosts file have
// no TTL (null): no server sent one.
Json dns_answer_records(const ldns_rr_list* answer, bool from_hosts = false);

}  // namespace vx
