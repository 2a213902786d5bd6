#include "dns/wire_check.hpp"

#include <string>

namespace vx {

namespace {

constexpr std::size_t kHeader = 12;

// The name that starts at `at` and ends before `end`. Each pointer must lead
// to an earlier place than the last one did (so names cannot loop) and not
// into the header. Where the name ends in the stream, or 0 when it is
// malformed; the name goes to `out` (wire form, lower case) when given.
std::size_t read_name(ByteView msg, std::size_t at, std::size_t end, std::string* out) {
  std::size_t pos = at, floor = at, after = 0, total = 1;
  for (;;) {
    ByteReader r(msg.subspan(pos, end > pos ? end - pos : 0));
    std::uint8_t len = 0;
    if (!r.u8(len)) return 0;
    if ((len & 0xC0) == 0xC0) {
      std::uint8_t low = 0;
      if (!r.u8(low)) return 0;
      std::size_t target = static_cast<std::size_t>(len & 0x3F) << 8 | low;
      if (target < kHeader || target >= floor) return 0;
      if (!after) after = pos + 2;
      floor = pos = target;
      end = msg.size();
      continue;
    }
    if (len & 0xC0) return 0;  // label types nobody uses
    if (out) out->push_back(static_cast<char>(len));
    if (len == 0) return after ? after : pos + 1;
    total += 1u + len;
    ByteView label;
    if (total > 255 || !r.view(len, label)) return 0;
    if (out)
      for (auto c : label) out->push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    pos += 1u + len;
  }
}

// Walks the data of a record of `type` in [pos, end) field by field, as the
// decoder does; true when the fields fill it exactly.
bool rdata_fits(ByteView msg, std::uint16_t type, std::size_t pos, std::size_t end) {
  const ldns_rr_descriptor* d = ldns_rr_descript(type);
  // The decoder counts fields in a byte, wrapping on long variable lists.
  std::uint8_t index = 0;
  while (pos < end && index < ldns_rr_descriptor_maximum(d)) {
    std::size_t len = 0;
    switch (ldns_rr_descriptor_field_type(d, index)) {
      case LDNS_RDF_TYPE_DNAME: {
        std::size_t next = read_name(msg, pos, end, nullptr);
        if (next == 0) return false;
        pos = next;
        break;
      }
      case LDNS_RDF_TYPE_CLASS:
      case LDNS_RDF_TYPE_ALG:
      case LDNS_RDF_TYPE_CERTIFICATE_USAGE:
      case LDNS_RDF_TYPE_SELECTOR:
      case LDNS_RDF_TYPE_MATCHING_TYPE:
      case LDNS_RDF_TYPE_INT8:
        len = 1;
        break;
      case LDNS_RDF_TYPE_TYPE:
      case LDNS_RDF_TYPE_INT16:
      case LDNS_RDF_TYPE_CERT_ALG:
        len = 2;
        break;
      case LDNS_RDF_TYPE_TIME:
      case LDNS_RDF_TYPE_INT32:
      case LDNS_RDF_TYPE_A:
      case LDNS_RDF_TYPE_PERIOD:
        len = 4;
        break;
      case LDNS_RDF_TYPE_TSIGTIME:
      case LDNS_RDF_TYPE_EUI48:
        len = 6;
        break;
      case LDNS_RDF_TYPE_ILNP64:
      case LDNS_RDF_TYPE_EUI64:
        len = 8;
        break;
      case LDNS_RDF_TYPE_AAAA:
        len = 16;
        break;
      case LDNS_RDF_TYPE_STR:
      case LDNS_RDF_TYPE_NSEC3_SALT:
      case LDNS_RDF_TYPE_TAG:
      case LDNS_RDF_TYPE_B32_EXT:
      case LDNS_RDF_TYPE_NSEC3_NEXT_OWNER:
        len = std::size_t{msg[pos]} + 1;
        break;
      case LDNS_RDF_TYPE_INT16_DATA:
        if (end - pos < 2) return false;
        len = std::size_t{load_be16(msg, pos)} + 2;
        break;
      case LDNS_RDF_TYPE_HIP:
        if (end - pos < 4) return false;
        len = std::size_t{msg[pos]} + load_be16(msg, pos + 2) + 4;
        break;
      case LDNS_RDF_TYPE_APL:
      case LDNS_RDF_TYPE_B64:
      case LDNS_RDF_TYPE_HEX:
      case LDNS_RDF_TYPE_NSEC:
      case LDNS_RDF_TYPE_UNKNOWN:
      case LDNS_RDF_TYPE_SERVICE:
      case LDNS_RDF_TYPE_LOC:
      case LDNS_RDF_TYPE_WKS:
      case LDNS_RDF_TYPE_NSAP:
      case LDNS_RDF_TYPE_ATMA:
      case LDNS_RDF_TYPE_IPSECKEY:
      case LDNS_RDF_TYPE_LONG_STR:
      case LDNS_RDF_TYPE_AMTRELAY:
      case LDNS_RDF_TYPE_SVCPARAMS:
      case LDNS_RDF_TYPE_NONE:
        len = end - pos;
        break;
      default:
        break;  // a field the decoder takes no bytes for
    }
    if (len > end - pos) return false;
    pos += len;
    ++index;
  }
  return pos == end;
}

}  // namespace

bool raw_reply_matches(ByteView msg, std::uint16_t id, const ldns_rdf* name, ldns_rr_type type) {
  ByteReader r(msg);
  std::uint16_t got_id = 0, flags = 0, qd = 0;
  if (!r.u16(got_id) || !r.u16(flags) || !r.u16(qd) || !r.skip(6)) return false;
  // A response (QR) to a standard query (opcode 0).
  if (got_id != id || !(flags & 0x8000) || (flags & 0x7800) != 0) return false;
  if (qd == 0) return (flags & 0x000F) != 0;
  if (qd != 1) return false;
  std::string asked;
  std::size_t at = read_name(msg, kHeader, msg.size(), &asked);
  if (at == 0) return false;
  std::string want;
  const auto* data = ldns_rdf_data(name);
  for (std::size_t i = 0; i < ldns_rdf_size(name); ++i)
    want.push_back(static_cast<char>(data[i] >= 'A' && data[i] <= 'Z' ? data[i] + 32 : data[i]));
  ByteReader q(msg.subspan(at));
  std::uint16_t qtype = 0, qclass = 0;
  return asked == want && q.u16(qtype) && q.u16(qclass) && qtype == type && qclass == LDNS_RR_CLASS_IN;
}

bool dns_message_well_formed(ByteView msg) {
  if (msg.size() < kHeader) return false;
  std::size_t counts[4] = {load_be16(msg, 4), load_be16(msg, 6), load_be16(msg, 8), load_be16(msg, 10)};
  std::size_t pos = kHeader;
  int opts = 0;
  for (int section = 0; section < 4; ++section) {
    for (std::size_t i = 0; i < counts[section]; ++i) {
      pos = read_name(msg, pos, msg.size(), nullptr);
      if (pos == 0) return false;
      ByteReader r(msg.subspan(pos));
      std::uint16_t type = 0, rdlength = 0;
      if (!r.u16(type) || !r.skip(2)) return false;
      pos += 4;
      if (section == 0) continue;
      if (!r.skip(4) || !r.u16(rdlength) || r.left() < rdlength) return false;
      pos += 6;
      if (!rdata_fits(msg, type, pos, pos + rdlength)) return false;
      pos += rdlength;
      if (type == LDNS_RR_TYPE_OPT && (section != 3 || ++opts > 1)) return false;
      if (type == LDNS_RR_TYPE_TSIG && (section != 3 || i + 1 != counts[section])) return false;
    }
  }
  return true;
}

}  // namespace vx
