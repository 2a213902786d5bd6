// Text forms of answer records.
#include <fmt/format.h>

#include "dns/dns.hpp"
#include "util/utf8.hpp"

namespace vx {

namespace {

std::string rdf_text(const ldns_rdf* rdf) {
  if (!rdf) return "";
  char* s = ldns_rdf2str(rdf);
  std::string out = s ? s : "";
  LDNS_FREE(s);
  return out;
}

// A character-string field: length byte, then that many bytes.
std::string character_string(const ldns_rdf* rdf) {
  const std::uint8_t* p = ldns_rdf_data(rdf);
  std::size_t size = ldns_rdf_size(rdf);
  if (size == 0) return "";
  std::size_t len = std::min<std::size_t>(p[0], size - 1);
  return std::string(reinterpret_cast<const char*>(p + 1), len);
}

// A TXT record's strings apart, each quoted as a zone file writes it (a
// quote, a backslash and a control byte escaped); letters outside ASCII
// stay letters.
std::string quoted_strings(const ldns_rr* rr) {
  std::string out;
  for (std::size_t i = 0; i < ldns_rr_rd_count(rr); ++i) {
    if (i) out += ' ';
    out += '"';
    for (char ch : character_string(ldns_rr_rdf(rr, i))) {
      auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\')
        out += {'\\', ch};
      else if (c < 0x20 || c == 0x7f)
        out += fmt::format("\\{:03}", c);
      else
        out += ch;
    }
    out += '"';
  }
  return sanitize_utf8(out);
}

std::uint32_t number(const ldns_rdf* rdf) {
  switch (ldns_rdf_size(rdf)) {
    case 1:
      return ldns_rdf2native_int8(rdf);
    case 2:
      return ldns_rdf2native_int16(rdf);
    case 4:
      return ldns_rdf2native_int32(rdf);
    default:
      return 0;
  }
}

}  // namespace

std::string dns_record_owner(const ldns_rr* rr) { return rdf_text(ldns_rr_owner(rr)); }

std::string dns_record_value(const ldns_rr* rr) {
  std::size_t n = ldns_rr_rd_count(rr);
  auto rd = [&](std::size_t i) { return i < n ? ldns_rr_rdf(rr, i) : nullptr; };
  switch (ldns_rr_get_type(rr)) {
    case LDNS_RR_TYPE_MX:
      if (n >= 2) return fmt::format("{} {}", number(rd(0)), rdf_text(rd(1)));
      break;
    case LDNS_RR_TYPE_SOA:
      if (n >= 7)
        return fmt::format("{} {} {} {} {} {} {}", rdf_text(rd(0)), rdf_text(rd(1)), number(rd(2)),
                           number(rd(3)), number(rd(4)), number(rd(5)), number(rd(6)));
      break;
    case LDNS_RR_TYPE_TXT:
      return quoted_strings(rr);
    case LDNS_RR_TYPE_CAA:
      if (n >= 3) {
        // Only the issuer-critical bit of the flags is meaningful.
        std::uint32_t flags = (number(rd(0)) & 0x80) ? 128 : 0;
        std::string value(reinterpret_cast<const char*>(ldns_rdf_data(rd(2))), ldns_rdf_size(rd(2)));
        return sanitize_utf8(fmt::format("{} {} \"{}\"", flags, character_string(rd(1)), value));
      }
      break;
    default:
      break;
  }
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += (i ? " " : "") + rdf_text(rd(i));
  return sanitize_utf8(out);
}

}  // namespace vx
