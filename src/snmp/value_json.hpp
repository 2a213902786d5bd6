#pragma once
// Agent values as the result rows the Devices page shows.
#include "snmp/client.hpp"
#include "snmp/value.hpp"
#include "util/json.hpp"

namespace vx {

// One result row: {"oid", "name", "type", "value"}.
Json snmp_value_display(const Oid& oid, const SnmpValue& value);
// The rows of a decoded reply: value rows, exceptions as their texts.
Json snmp_reply_rows(const std::vector<SnmpReplyBinding>& bindings);

}  // namespace vx
