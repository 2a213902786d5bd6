/*
 * Checks the query builder, the two parsers and the row limits on messages built by hand, without
 * a network. The helpers name, rr and header produce wire bytes, cat joins them, and parse runs
 * the result through a LanRowSet and returns JSON. Expected rows must therefore be listed in the
 * set's sorted order, not in the order of the records.
 */
#include <gtest/gtest.h>

#include "lan_discover/discover.hpp"
#include "lan_discover/records.hpp"
#include "lan_discover/records_json.hpp"

using namespace vx;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Encodes a dotted name as length-prefixed labels and a final zero: "a.b" becomes 1 'a' 1 'b' 0.
// It writes no pointers, so tests that need one add its bytes themselves.
Bytes name(const std::string& dotted) {
  Bytes out;
  std::size_t start = 0;
  while (start < dotted.size()) {
    auto dot = dotted.find('.', start);
    if (dot == std::string::npos) dot = dotted.size();
    out.push_back(static_cast<std::uint8_t>(dot - start));
    out.insert(out.end(), dotted.begin() + start, dotted.begin() + dot);
    start = dot + 1;
  }
  out.push_back(0);
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A resource record: owner bytes, type, class IN, TTL 120, data.
Bytes rr(const Bytes& owner, std::uint16_t type, const Bytes& data) {
  // The data length is taken from the data itself, so a record whose length is a lie has to be cut
  // after it is built.
  return cat({owner,
              {std::uint8_t(type >> 8), std::uint8_t(type), 0, 1, 0, 0, 0, 120,
               std::uint8_t(data.size() >> 8), std::uint8_t(data.size())},
              data});
}

// Only the low byte of each count is written, so counts must stay below 256. The flags 0x84 0x00
// mark an authoritative response; the parser reads them but does not act on them.
Bytes header(std::uint16_t qd, std::uint16_t an, std::uint16_t ns = 0, std::uint16_t ar = 0) {
  return {0, 0, 0x84, 0, 0, std::uint8_t(qd), 0, std::uint8_t(an), 0, std::uint8_t(ns), 0, std::uint8_t(ar)};
}

std::vector<Json> parse(const Bytes& m) {
  LanRowSet rows;
  parse_mdns_message(m, rows);
  std::vector<Json> out;
  for (const auto& r : rows.rows()) out.push_back(lan_device_json(r));
  return out;
}

Json row(const char* src, const char* n, Json addr, Json det) {
  return Json{{"source", src}, {"name", n}, {"address", addr}, {"details", det}};
}

}  // namespace

TEST(MdnsQuery, Layout) {
  EXPECT_EQ(build_mdns_query("_http._tcp.local"),
            cat({{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, name("_http._tcp.local"), {0, 12, 0, 1}}));
  // The doubled and the trailing dot leave no trace: the query is the same as for "a.b".
  EXPECT_EQ(build_mdns_query("a..b."),
            cat({{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, name("a.b"), {0, 12, 0, 1}}));
  EXPECT_EQ(std::string(kSsdpSearch).size(), 120u);
}

TEST(DnsName, PointersLoopsAndBounds) {
  // "b.local" at 12, then "a" + pointer to it at 21
  Bytes m = cat({header(0, 0), name("b.local"), {1, 'a', 0xC0, 12}});
  // The label takes bytes 21 and 22 and the pointer 23 and 24, so the name ends at 25 although
  // reading finishes inside "b.local".
  auto n = decode_dns_name(m, 21);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->name, "a.b.local");
  EXPECT_EQ(n->end, 25u);
  EXPECT_EQ(decode_dns_name(m, 12)->end, 21u);
  // A lone zero is the root name: decoding succeeds with an empty string, which differs from a
  // failure.
  Bytes root = {0};
  EXPECT_EQ(decode_dns_name(root, 0)->name, "");
  // The pointer at 12 leads to 12 again, so only the step limit ends the loop.
  Bytes self = cat({header(0, 0), {0xC0, 12}});
  EXPECT_FALSE(decode_dns_name(self, 12));
  // The label claims 5 bytes and only 2 follow.
  Bytes past = {5, 'a', 'b'};
  EXPECT_FALSE(decode_dns_name(past, 0));
  Bytes half_pointer = {0xC0};
  EXPECT_FALSE(decode_dns_name(half_pointer, 0));
  Bytes deep;  // 127 one-byte labels and the zero: 128 steps pass; 128 labels do not
  for (int i = 0; i < 127; ++i) deep.insert(deep.end(), {1, 'x'});
  deep.push_back(0);
  EXPECT_TRUE(decode_dns_name(deep, 0));
  // One more label makes 128, which use up all the steps, so the final zero would be step 129.
  deep.insert(deep.begin(), {1, 'y'});
  EXPECT_FALSE(decode_dns_name(deep, 0));
}

TEST(MdnsMessage, RecordKinds) {
  Bytes owner = name("_http._tcp.local");
  // One question, then 5 answers and 1 additional record, which the parser reads as one run of 6.
  // The port bytes 1F 90 are 31 * 256 + 144 = 8080. The SRV data of bad-srv.local ends in a length
  // of 9, so decoding runs on into the next record, takes the 'l' there as a length of 108 and
  // runs out of bytes. The row therefore has no address.
  Bytes m = cat({header(1, 5, 0, 1),
                 name("_http._tcp.local"),
                 {0, 12, 0, 1},
                 rr(owner, 12, name("printer._http._tcp.local")),
                 rr(name("printer._http._tcp.local"), 33, cat({{0, 0, 0, 0, 0x1F, 0x90}, name("box.local")})),
                 rr(name("bad-srv.local"), 33, {0, 0, 0, 0, 0, 80, 9}),
                 rr(name("box.local"), 1, {10, 0, 0, 7}),
                 rr(name("odd.local"), 1, {10, 0, 0}),
                 rr(name("box.local"), 16, {3, 'a', '=', 'b'})});
  auto rows = parse(m);
  std::vector<Json> want = {
      row("mDNS", "bad-srv.local", nullptr, "SRV"),
      row("mDNS", "box.local", "10.0.0.7", "A"),
      row("mDNS", "printer._http._tcp.local", nullptr, "PTR · _http._tcp.local"),
      row("mDNS", "printer._http._tcp.local", "box.local:8080", "SRV"),
  };
  // The three-byte A record and the type 16 record give no row. The PTR row of the printer
  // precedes its SRV row because an absent address sorts before a present one.
  EXPECT_EQ(rows, want);
}

TEST(MdnsMessage, MalformedStopsButKeepsEarlierRows) {
  Bytes good = rr(name("box.local"), 1, {10, 0, 0, 7});
  Bytes cut = rr(name("late.local"), 1, {10, 0, 0, 8});
  // The length field still says 4 while 2 data bytes remain, so the second record cannot be read.
  cut.resize(cut.size() - 2);
  EXPECT_EQ(parse(cat({header(0, 2), good, cut})),
            std::vector<Json>{row("mDNS", "box.local", "10.0.0.7", "A")});
  // a question that runs out ignores the whole datagram
  EXPECT_TRUE(parse(cat({header(1, 1), name("q.local"), {0, 12}, good})).empty());
  // One byte short of the 12-byte header.
  EXPECT_TRUE(parse(Bytes(11, 0)).empty());
  // counts larger than the records present stop quietly
  EXPECT_EQ(parse(cat({header(0, 40), good})).size(), 1u);
}

TEST(SsdpMessage, HeaderRules) {
  // Beyond plain answers, the table covers header names in any case, trimmed values, a second
  // Location replacing the first, and NT overwriting ST. Texts that must give no row have a wrong
  // first line or none of the headers the parser uses.
  struct {
    const char* text;
    const char* want;  // JSON row or "" for none
  } rows[] = {
      {"HTTP/1.1 200 OK\r\nSERVER: Box/1\r\nST: upnp:rootdevice\r\nUSN: uuid:1\r\nLOCATION: "
       "http://h/d.xml\r\n\r\n",
       R"({"source":"SSDP","name":"Box/1","address":"http://h/d.xml","details":"ST upnp:rootdevice · USN uuid:1"})"},
      {"HTTP/1.1 200 OK\nUSN: uuid:2\n",
       R"({"source":"SSDP","name":"uuid:2","address":"10.0.0.9","details":"USN uuid:2"})"},
      {"NOTIFY * HTTP/1.1\r\nNT: urn:x\r\nnts: ssdp:alive\r\n",
       R"({"source":"SSDP","name":"urn:x","address":"10.0.0.9","details":"ST urn:x"})"},
      {"HTTP/1.1 200 OK\r\nlocation:  http://a \r\nLocation: http://b\r\n",
       R"({"source":"SSDP","name":"10.0.0.9","address":"http://b","details":null})"},
      {"HTTP/1.1 200 OK\r\nST: a\r\nNT: b\r\n",
       R"({"source":"SSDP","name":"b","address":"10.0.0.9","details":"ST b"})"},
      {"HTTP/1.0 200 OK\r\nSERVER: x\r\n", ""},
      {"http/1.1 200 OK\r\nSERVER: x\r\n", ""},
      {"HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=10\r\nno colon here\r\n", ""},
      {"", ""},
  };
  for (const auto& r : rows) {
    std::string t = r.text;
    auto got = parse_ssdp_message({reinterpret_cast<const std::uint8_t*>(t.data()), t.size()}, "10.0.0.9");
    if (!*r.want) {
      EXPECT_FALSE(got) << t;
    } else {
      ASSERT_TRUE(got) << t;
      EXPECT_EQ(lan_device_json(*got), Json::parse(r.want)) << t;
    }
  }
  // Neither FF nor FE can occur in UTF-8; each becomes its own U+FFFD, the bytes EF BF BD.
  std::string bad = "HTTP/1.1 200 OK\r\nSERVER: \xff\xfe\r\n";
  auto got = parse_ssdp_message({reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size()}, "1.2.3.4");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Past either bound of its source's share a new row is counted instead of
// kept; repeats of kept rows are neither, and the other source keeps its share.
TEST(LanRowSet, BoundsRowsAndBytesPerSource) {
  // Of five SSDP rows three fit and two are counted. The repeat of dev-0 changes nothing, and the
  // mDNS row has its own share, so 3 + 1 = 4 rows remain.
  LanRowSet by_rows(3, 1 << 20);
  for (int i = 0; i < 5; ++i) by_rows.add({"SSDP", "dev-" + std::to_string(i), std::nullopt, std::nullopt});
  by_rows.add({"SSDP", "dev-0", std::nullopt, std::nullopt});
  by_rows.add({"mDNS", "printer.local", std::nullopt, "A"});
  EXPECT_EQ(by_rows.rows().size(), 4u);
  EXPECT_EQ(by_rows.ignored(), 2u);

  // Each row is charged 64 + 4 + 1000 = 1068 bytes plus sizeof(LanDevice). Four would need more
  // than 4272, so three fit in 4096 and seven are counted.
  LanRowSet by_bytes(100, 4096);
  for (int i = 0; i < 10; ++i)
    by_bytes.add({"mDNS", std::string(1000, char('a' + i)), std::nullopt, std::nullopt});
  EXPECT_EQ(by_bytes.rows().size(), 3u);
  EXPECT_EQ(by_bytes.ignored(), 7u);
}
