#pragma once
// Neighbour records and discovery errors as event payloads.
#include <string>

#include "discovery/neighbor.hpp"
#include "util/json.hpp"

namespace vx {

Json neighbor_json(const Neighbor& n);
// {message, needsPrivilege}; `flag` is true for permission-kind OS errors.
Json discovery_error_payload(const std::string& message, bool flag);

}  // namespace vx
