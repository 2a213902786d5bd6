#pragma once
// Received syslog messages as event payloads.
#include "syslog/parse.hpp"
#include "util/json.hpp"

namespace vx {

// The "syslog://message" payload, keys in the order the front end reads.
Json syslog_message_json(const SyslogMessage& m);

}  // namespace vx
