/*
 * Turns a parsed X.509 certificate into display text and a few derived values. certificate_summary
 * borrows pointers to the certificate's dates, names and algorithm, passes them through the
 * helpers and returns plain strings and numbers, so the result outlives the certificate. Dates and
 * names that cannot be decoded become placeholder text rather than an error. Buffers that OpenSSL
 * allocates for an encoding or a decoded list are freed in the helper that asked for them. No
 * signature, chain or host name is checked here.
 */
#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <fmt/format.h>

#include <memory>
#include <vector>

#include "tlscheck/summary.hpp"
#include "util/byte_reader.hpp"

namespace vx {

namespace {

// A null `sep` runs the pairs together: the bytes 0a ff give "0a:ff" in lower case with ":", and
// "0AFF" in upper case with null.
std::string hex_pairs(const unsigned char* p, std::size_t n, const char* sep, bool upper) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i && sep) out += sep;
    out += upper ? fmt::format("{:02X}", p[i]) : fmt::format("{:02x}", p[i]);
  }
  return out;
}

std::string dotted(const ASN1_OBJECT* obj) {
  char buf[256];
  int n = OBJ_obj2txt(buf, sizeof buf, obj, 1);
  // OBJ_obj2txt returns the length the full text needs, which can exceed the buffer, so the copy
  // is capped at the 255 characters stored before the terminator.
  return n > 0 ? std::string(buf, std::min<int>(n, sizeof buf - 1)) : std::string();
}

// The registry's name of an object, else its dotted form. Signature
// algorithms go by their long names there (sha256WithRSAEncryption).
std::string registry_name(const ASN1_OBJECT* obj, bool long_name) {
  int nid = OBJ_obj2nid(obj);
  if (nid != NID_undef)
    if (const char* n = long_name ? OBJ_nid2ln(nid) : OBJ_nid2sn(nid)) return n;
  return dotted(obj);
}

std::string attribute_type(const ASN1_OBJECT* obj) {
  switch (OBJ_obj2nid(obj)) {
    case NID_commonName:
      return "CN";
    case NID_countryName:
      return "C";
    case NID_localityName:
      return "L";
    case NID_stateOrProvinceName:
      return "ST";
    case NID_organizationName:
      return "O";
    case NID_organizationalUnitName:
      return "OU";
    case NID_domainComponent:
      return "DC";
    case NID_pkcs9_emailAddress:
      return "Email";
    default:
      return registry_name(obj, false);
  }
}

bool is_string_type(int type) {
  switch (type) {
    case V_ASN1_UTF8STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_T61STRING:
    case V_ASN1_BMPSTRING:
    case V_ASN1_UNIVERSALSTRING:
    case V_ASN1_VISIBLESTRING:
    case V_ASN1_NUMERICSTRING:
      return true;
    default:
      return false;
  }
}

bool attribute_value(const ASN1_STRING* s, std::string& out) {
  if (is_string_type(ASN1_STRING_type(s))) {
    unsigned char* utf8 = nullptr;
    int n = ASN1_STRING_to_UTF8(&utf8, s);
    if (n < 0) return false;
    out.assign(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return true;
  }
  // Values that are not strings show their content octets as unseparated upper-case hex: 01 ab
  // becomes "01AB".
  out = hex_pairs(ASN1_STRING_get0_data(s), static_cast<std::size_t>(ASN1_STRING_length(s)), nullptr, true);
  return true;
}

std::string time_text(const ASN1_TIME* t) {
  std::tm tm{};
  // ASN1_TIME_to_tm takes a null time to mean the current time, so null has to be caught before
  // the call.
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) {
    std::string raw = t ? std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(t)),
                                      static_cast<std::size_t>(ASN1_STRING_length(t)))
                        : std::string();
    return "Invalid date: " + raw;
  }
  // RFC 3339 in UTC: the page writes it in the reader's own form.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec);
}

bool epoch_of(const ASN1_TIME* t, std::time_t& out) {
  std::tm tm{};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return false;
  // The fields are in UTC; mktime would read them as local time and shift the result by the
  // machine's offset.
  out = timegm(&tm);
  return true;
}

std::string der_bytes_list(const unsigned char* p, std::size_t n) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += fmt::format("{}{:02x}", i ? ", " : "", p[i]);
  return out + "]";
}

std::string ip_text(const ASN1_OCTET_STRING* ip) {
  const unsigned char* p = ASN1_STRING_get0_data(ip);
  int n = ASN1_STRING_length(ip);
  if (n == 4) return fmt::format("{}.{}.{}.{}", p[0], p[1], p[2], p[3]);
  // IPv6 is written as eight groups without leading zeros and without the "::" shortening, so ::1
  // reads "0:0:0:0:0:0:0:1".
  if (n == 16) {
    std::string out;
    for (int i = 0; i < 16; i += 2) out += fmt::format("{}{:x}", i ? ":" : "", load_be16(p + i));
    return out;
  }
  // An address of any other length is still shown, as a byte list such as "[0a, 01]".
  return der_bytes_list(p, static_cast<std::size_t>(n));
}

std::string general_name_text(const GENERAL_NAME* g) {
  // Copies by length, not up to a terminator, so an embedded NUL stays in the text. The bytes are
  // not converted and may not be valid UTF-8.
  auto ia5 = [](const ASN1_IA5STRING* s) {
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                       static_cast<std::size_t>(ASN1_STRING_length(s)));
  };
  switch (g->type) {
    case GEN_DNS:
      return ia5(g->d.dNSName);
    case GEN_EMAIL:
      return ia5(g->d.rfc822Name);
    case GEN_URI:
      return ia5(g->d.uniformResourceIdentifier);
    case GEN_IPADD:
      return ip_text(g->d.iPAddress);
    case GEN_OTHERNAME: {
      // Given a null pointer, i2d allocates the buffer itself. It can still be null after a
      // failure, which OPENSSL_free accepts.
      unsigned char* der = nullptr;
      int n = i2d_ASN1_TYPE(g->d.otherName->value, &der);
      std::string bytes = n > 0 ? der_bytes_list(der, static_cast<std::size_t>(n)) : "[]";
      OPENSSL_free(der);
      return fmt::format("OtherName({}, {})", dotted(g->d.otherName->type_id), bytes);
    }
    case GEN_X400:
      return "X400Address(<unparsed>)";
    case GEN_DIRNAME:
      return fmt::format("DirectoryName({})", distinguished_name_text(g->d.directoryName));
    case GEN_EDIPARTY:
      return "EDIPartyName(<unparsed>)";
    case GEN_RID:
      return fmt::format("RegisteredID({})", dotted(g->d.registeredID));
    default:
      return fmt::format("Invalid(tag={}, data=)", g->type);
  }
}

std::vector<std::string> subject_alt_names(X509* cert) {
  std::vector<std::string> out;
  int crit = 0;
  // crit is -2 when the extension occurs more than once: then no names.
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, &crit, nullptr));
  // An absent extension and one that does not decode also end here, so an empty list does not tell
  // these cases apart.
  if (!names) return out;
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i)
    out.push_back(general_name_text(sk_GENERAL_NAME_value(names, i)));
  GENERAL_NAMES_free(names);
  return out;
}

std::string serial_text(X509* cert) {
  // The integer's content octets as they stand in the certificate.
  unsigned char* der = nullptr;
  int n = i2d_ASN1_INTEGER(X509_get0_serialNumber(cert), &der);
  std::string out;
  if (n > 2) {
    // Tag, then the length in short or long form, then the content octets.
    ByteReader r(der, static_cast<std::size_t>(n));
    std::uint8_t tag = 0, first = 0, b = 0;
    bool ok = r.u8(tag) && r.u8(first);
    std::size_t len = first;
    // With the high bit set, the low seven bits count the big-endian length bytes that follow: 81
    // 80 means 128 octets. Otherwise the byte is the length itself: 02 02 0a ff has two content
    // octets and gives "0a:ff".
    if (ok && (first & 0x80)) {
      len = 0;
      for (std::size_t k = first & 0x7F; ok && k > 0; --k) {
        ok = r.u8(b);
        len = len << 8 | b;
      }
    }
    ByteView content;
    // The 00 that DER puts before a positive value whose top bit is set is kept, so serial 0x80
    // reads "00:80".
    if (ok && r.view(len, content)) out = hex_pairs(content.data(), content.size(), ":", false);
  }
  OPENSSL_free(der);
  return out;
}

std::string der_of(const X509_NAME* name) {
  unsigned char* der = nullptr;
  int n = i2d_X509_NAME(name, &der);
  std::string out = n > 0 ? std::string(reinterpret_cast<char*>(der), static_cast<std::size_t>(n)) : "";
  OPENSSL_free(der);
  return out;
}

}  // namespace

std::string distinguished_name_text(const X509_NAME* name) {
  std::string out;
  int last_set = -1;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
    std::string value;
    // One value that does not convert to UTF-8 replaces the whole name, including the parts
    // already built.
    if (!attribute_value(X509_NAME_ENTRY_get_data(e), value)) return "<X509Error: Invalid X.509 name>";
    // Entries with the same set number belong to one multi-valued component and are joined by " +
    // "; a new number starts the next with ", ". C, O and then CN and OU in one set give "C=DE,
    // O=Acme, CN=sw1 + OU=Net".
    int set = X509_NAME_ENTRY_set(e);
    if (i > 0) out += set == last_set ? " + " : ", ";
    last_set = set;
    out += attribute_type(X509_NAME_ENTRY_get_object(e)) + "=" + value;
  }
  return out;
}

CertificateSummary certificate_summary(X509* cert, std::time_t now) {
  const ASN1_TIME* nb = X509_get0_notBefore(cert);
  const ASN1_TIME* na = X509_get0_notAfter(cert);
  std::time_t before = 0, after = 0;
  bool have_before = epoch_of(nb, before), have_after = epoch_of(na, after);
  long version = X509_get_version(cert);
  const X509_ALGOR* alg = nullptr;
  X509_get0_signature(nullptr, &alg, cert);
  const ASN1_OBJECT* alg_obj = nullptr;
  X509_ALGOR_get0(&alg_obj, nullptr, nullptr, alg);

  CertificateSummary s;
  s.subject = distinguished_name_text(X509_get_subject_name(cert));
  s.issuer = distinguished_name_text(X509_get_issuer_name(cert));
  s.not_before = time_text(nb);
  s.not_after = time_text(na);
  // Division truncates toward zero: 23 hours after expiry is -82800 / 86400 = 0 days and 25 hours
  // after is -1. So 0 does not mean still valid; `expired` decides that.
  s.days_remaining = have_after ? static_cast<std::int64_t>((after - now) / 86400) : 0;
  s.sans = subject_alt_names(cert);
  s.serial = serial_text(cert);
  s.sig_alg = alg_obj ? registry_name(alg_obj, true) : "";
  // The stored version counts from zero, so 2 is "V3"; a number outside 0 to 2 is shown in decimal
  // and hex.
  s.version = version >= 0 && version <= 2 ? fmt::format("V{}", version + 1)
                                           : fmt::format("X509Version({} / 0x{:x})", version, version);
  // Also true before the validity period begins. Both bounds are inclusive, and a date that could
  // not be read is left out of the test.
  s.expired = (have_before && now < before) || (have_after && now > after);
  // Compares only the encoded names: a certificate signed by another key counts as self-signed if
  // its issuer is named like its subject.
  s.self_signed = der_of(X509_get_subject_name(cert)) == der_of(X509_get_issuer_name(cert));
  return s;
}

}  // namespace vx
