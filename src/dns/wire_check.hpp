#pragma once
// Checks of a DNS reply on its raw bytes, made before the decoder sees it:
// junk and replies to other questions never reach the decoder, and neither
// does a message it would fail on part way (its failure paths are where
// decoders lose what they built).
#include <cstdint>

#include "dns/ldns.hpp"
#include "util/byte_reader.hpp"

namespace vx {

// Whether `msg` answers the query `id` for (name, IN, type): a response to a
// standard query with that id whose question is that question (any letter
// case), or an error answer without a question section.
bool raw_reply_matches(ByteView msg, std::uint16_t id, const ldns_rdf* name, ldns_rr_type type);

// Whether every section of `msg` is whole and laid out as the decoder reads
// it: names within the message with pointers that only lead back, records
// within the message, each record's data filled exactly by the fields of its
// type, at most one OPT record and a TSIG record only last.
bool dns_message_well_formed(ByteView msg);

}  // namespace vx
