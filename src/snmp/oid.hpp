#pragma once
// Object identifiers as the SNMP commands read, order and show them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace vx {

// Arcs in order; std::vector's ordering is the OID order (arc by arc, a
// prefix before its extensions).
using Oid = std::vector<std::uint32_t>;

inline constexpr std::size_t kMaxOidArcs = 128;

// Fails with the whole error text: "Invalid OID '...': reason".
Result<Oid> parse_oid(std::string_view text);

// Dotted text without a leading dot ("" for no arcs).
std::string oid_text(const Oid& oid);

// True when the OID has a BER encoding: at least two arcs, the first 0 to
// 2, the second below 40 under 0 and 1 (and small enough to combine under 2).
bool oid_encodable(const Oid& oid);

bool oid_within(const Oid& oid, const Oid& root);

// Name of the OID or of its parent in the well-known table, else empty.
std::string_view oid_name(const std::string& dotted);

}  // namespace vx
