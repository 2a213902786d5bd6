/*
 * Checks OID parsing, ordering, encodability and naming, the display of SNMP values, and the
 * decoding of stored reply datagrams, all without a network or an agent. Parsing and decoding
 * helpers fold errors into the same string as results, so one comparison covers both outcomes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "snmp/client.hpp"
#include "snmp/oid.hpp"
#include "snmp/value.hpp"
#include "snmp/value_json.hpp"
#include "testkit/testkit.hpp"

using namespace vx;

namespace {
// A leading = or ! keeps success and failure apart, so an OID without arcs reads "=" and cannot be
// taken for an error.
std::string parsed(const std::string& text) {
  auto r = parse_oid(text);
  if (!r) return "!" + r.error().text;
  return "=" + oid_text(*r);
}
std::string arcs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "." : "") + std::to_string(i % 3);
  return s;
}
}  // namespace

// Surrounding blanks, leading dots and one trailing dot are dropped, while the error quotes the
// text as given. The index counts arcs from 0, so after nine good arcs the empty piece between two
// trailing dots is index 9. An arc may carry a plus sign and must fit 32 bits.
TEST(SnmpOid, ParseTable) {
  struct {
    std::string in, want;
  } cases[] = {
      {"1.3.6.1.2.1.1.1.0", "=1.3.6.1.2.1.1.1.0"},
      {".1.3.6.1.2.1.1.1.0", "=1.3.6.1.2.1.1.1.0"},
      {" ..1.3.6.1.2.1.1.1.0.\t", "=1.3.6.1.2.1.1.1.0"},
      {"1.3.6.1.2.1.1.1.0..", "!Invalid OID '1.3.6.1.2.1.1.1.0..': invalid sub-identifier at index 9"},
      {"1.3.6.x", "!Invalid OID '1.3.6.x': invalid sub-identifier at index 3"},
      {"1.+3.6", "=1.3.6"},
      {"1.-3", "!Invalid OID '1.-3': invalid sub-identifier at index 1"},
      {"1.+", "!Invalid OID '1.+': invalid sub-identifier at index 1"},
      {"1.4294967295", "=1.4294967295"},
      {"1.4294967296", "!Invalid OID '1.4294967296': invalid sub-identifier at index 1"},
      {"", "="},
      {"...", "="},
      {arcs(128), "=" + arcs(128)},
      {arcs(129), "!Invalid OID '" + arcs(129) + "': slice has length 129, maximum is 128"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.in), c.want) << c.in;
}

TEST(SnmpOid, OrderAndEncodability) {
  EXPECT_LT((Oid{1, 3, 6}), (Oid{1, 3, 6, 0}));
  // Arcs compare as numbers; as text, 10 would come before 2.
  EXPECT_LT((Oid{1, 3, 6, 2}), (Oid{1, 3, 6, 10}));
  EXPECT_TRUE(oid_encodable({1, 3}));
  EXPECT_TRUE(oid_encodable({2, 999}));
  EXPECT_FALSE(oid_encodable({}));
  EXPECT_FALSE(oid_encodable({1}));
  EXPECT_FALSE(oid_encodable({3, 1}));
  // 1.40 would combine to 1 * 40 + 40 = 80, which reads back as 2.0.
  EXPECT_FALSE(oid_encodable({1, 40}));
  // 2 * 40 added to this arc no longer fits 32 bits.
  EXPECT_FALSE(oid_encodable({2, 0xFFFFFFFFu}));
}

TEST(SnmpOid, Names) {
  EXPECT_EQ(oid_name("1.3.6.1.2.1.1.5.0"), "sysName");
  EXPECT_EQ(oid_name("1.3.6.1.2.1.2.2.1.2.7"), "ifDescr");
  // Only the direct parent is tried as a fallback: the OID ending in 2.7 finds ifDescr through its
  // parent, but one arc further down the parent is 2.7 itself, which has no entry.
  EXPECT_EQ(oid_name("1.3.6.1.2.1.2.2.1.2.7.1"), "");
  EXPECT_EQ(oid_name("1.3.6.1.2.1.1.5"), "");
}

TEST(SnmpValue, Rows) {
  auto row = [](SnmpValue v) { return snmp_value_display({1, 3, 6, 1, 2, 1, 1, 1, 0}, v); };
  SnmpValue s{SnmpKind::OctetString};
  s.bytes = "core-sw  \r\n";
  EXPECT_EQ(dump_json(row(s)),
            R"({"oid":"1.3.6.1.2.1.1.1.0","name":"sysDescr","type":"OctetString","value":"core-sw"})");
  // After the kind come integer, number, bytes and oid; each case fills the one its kind is shown
  // from.
  struct {
    SnmpValue v;
    std::string type, value;
  } cases[] = {
      {{SnmpKind::Integer, -42}, "Integer", "-42"},
      {{SnmpKind::Counter64, 0, 18446744073709551615ull}, "Counter64", "18446744073709551615"},
      {{SnmpKind::Gauge32, 0, 4294967295u}, "Gauge32", "4294967295"},
      {{SnmpKind::TimeTicks, 0, 12345}, "TimeTicks", "0h 2m 3s (12345)"},
      {{SnmpKind::TimeTicks, 0, 8639999}, "TimeTicks", "23h 59m 59s (8639999)"},
      {{SnmpKind::TimeTicks, 0, 8640000}, "TimeTicks", "1d 0h 0m 0s (8640000)"},
      {{SnmpKind::TimeTicks, 0, 4294967295u}, "TimeTicks", "497d 2h 27m 52s (4294967295)"},
      {{SnmpKind::IpAddress, 0, 0, std::string("\xc0\x00\x02\x01", 4)}, "IpAddress", "192.0.2.1"},
      {{SnmpKind::Opaque, 0, 0, std::string("\x00\x1a\x2b", 3)}, "Opaque", "00:1a:2b"},
      {{SnmpKind::ObjectId, 0, 0, "", {1, 3, 6, 1, 4, 1, 8072}}, "ObjectId", "1.3.6.1.4.1.8072"},
  };
  for (const auto& c : cases) {
    auto r = row(c.v);
    EXPECT_EQ(r["type"], c.type);
    EXPECT_EQ(r["value"], c.value);
  }
  SnmpValue other{SnmpKind::Integer, 1};
  // An OID without a known name gets null rather than an empty string.
  EXPECT_TRUE(snmp_value_display({1, 3, 6, 1, 9}, other)["name"].is_null());
}

TEST(SnmpValue, Octets) {
  EXPECT_EQ(octet_string_display(""), "");
  // One byte outside printable text turns the whole string into hex, the A included.
  EXPECT_EQ(octet_string_display(std::string("A\0", 2)), "41:00");
  EXPECT_EQ(octet_string_display("  lead\ttab"), "  lead\ttab");
  EXPECT_EQ(octet_string_display("caf\xc3\xa9"), "63:61:66:c3:a9");
}

// The fuzz target's reader sees what a session sees: rows from a reply
// datagram, its refusals as texts.
TEST(SnmpReply, SeedDatagrams) {
  auto decode = [](const std::string& name) -> std::string {
    std::ifstream f(testkit::source_path("src/snmp/tests/seeds/reply/" + name), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    // A missing seed fails here by name instead of looking like a refused reply.
    EXPECT_FALSE(bytes.empty()) << name;
    auto r = decode_snmp_reply(bytes);
    if (!r) return "!" + r.error().text;
    return dump_json(snmp_reply_rows(*r));
  };
  auto system = Json::parse(decode("system"));
  ASSERT_EQ(system.size(), 4u);
  EXPECT_EQ(system[0]["value"], "Test switch OS 1.0");
  EXPECT_EQ(system[0]["oid"], "1.3.6.1.2.1.1.1.0");
  // A binding that holds an exception comes back as plain text, not as a row object.
  EXPECT_EQ(Json::parse(decode("exceptions"))[0], "1.3.6.1.2.1.1.9.0 = noSuchObject");
  EXPECT_EQ(decode("error_status").rfind("!invalid PDU in response: error status (noSuchName)", 0), 0u);
  auto counters = Json::parse(decode("counters"));
  ASSERT_EQ(counters.size(), 4u);
  EXPECT_EQ(counters[2]["value"], "18446744073709551615");
  EXPECT_EQ(counters[3]["value"], "10.0.0.1");
  EXPECT_EQ(decode("truncated"), "!error receiving message: unparseable reply");
}
