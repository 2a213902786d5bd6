/*
 * Checks the wire format and the statistics without any network. The helpers build datagrams byte
 * by byte: attr makes one attribute, header the 20 bytes before it, and response joins them into a
 * success message. The parsers are thus tested against independently written bytes, not against
 * their own output. The last test covers labels, jitter, JSON rows and verdicts on hand-made
 * results.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include "stun/server_result_json.hpp"
#include "stun/stun_probe.hpp"
#include "stun/stun_wire.hpp"

using namespace vx::stun;

namespace {
// Twelve different bytes, so a mask applied at the wrong offset would show in the IPv6 test.
const TxId kId = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// `body_len` is written as given and not checked against a body, which lets tests declare any
// length.
std::string header(std::uint16_t type, std::size_t body_len, const TxId& id = kId) {
  std::string h = {char(type >> 8),
                   char(type & 0xff),
                   char(body_len >> 8),
                   char(body_len & 0xff),
                   0x21,
                   0x12,
                   char(0xA4),
                   0x42};
  h.append(reinterpret_cast<const char*>(id.data()), id.size());
  return h;
}
// The length field holds the unpadded size, while the bytes are padded to a multiple of four:
// "vendor" is declared as 6 and takes 4 + 6 + 2 = 12 bytes.
std::string attr(std::uint16_t type, const std::string& value) {
  std::string a = {char(type >> 8), char(type & 0xff), char(value.size() >> 8), char(value.size() & 0xff)};
  a += value;
  while (a.size() % 4) a.push_back(0);
  return a;
}
// 203.0.113.5:4000 plain and XOR-ed.
const std::string kPlain4 = {0, 1, char(0x0f), char(0xa0), char(203), 0, 113, 5};
const std::string kXor4 = {0,
                           1,
                           char(0x0f ^ 0x21),
                           char(0xa0 ^ 0x12),
                           char(203 ^ 0x21),
                           char(0 ^ 0x12),
                           char(113 ^ 0xA4),
                           char(5 ^ 0x42)};
// 198.51.100.7:5000 XOR-ed.
const std::string kXorOther = {0,
                               1,
                               char(0x13 ^ 0x21),
                               char(0x88 ^ 0x12),
                               char(198 ^ 0x21),
                               char(51 ^ 0x12),
                               char(100 ^ 0xA4),
                               char(7 ^ 0x42)};
std::string response(const std::string& body, const TxId& id = kId) {
  return header(0x0101, body.size(), id) + body;
}
}  // namespace

TEST(StunWire, RequestLayout) {
  auto r = binding_request(kId);
  EXPECT_EQ(std::string(r.begin(), r.begin() + 8), std::string("\x00\x01\x00\x00\x21\x12\xA4\x42", 8));
  EXPECT_TRUE(std::equal(kId.begin(), kId.end(), r.begin() + 8));
}

// Covers the four verdicts. Changing only the last id byte must be enough for OtherTxId.
TEST(StunWire, Classify) {
  TxId other = kId;
  other[11] = 99;
  EXPECT_EQ(classify(response(attr(0x20, kXor4)), kId), Verdict::Success);
  EXPECT_EQ(classify(response(attr(0x20, kXor4), other), kId), Verdict::OtherTxId);
  EXPECT_EQ(classify(header(0x0111, 0), kId), Verdict::NotSuccess);
  // One byte short of a full header, so the transaction id cannot be read.
  EXPECT_EQ(classify(header(0x0101, 0).substr(0, 19), kId), Verdict::NotStun);
  std::string bad_cookie = header(0x0101, 0);
  bad_cookie[4] = 0;
  EXPECT_EQ(classify(bad_cookie, kId), Verdict::NotStun);
}

// Each row is a message body and the address text expected from it, or nullopt. The two rows with
// both attributes, in either order, must give the XOR-ed address; the "vendor" row can only pass
// if the walk skips the padding as well as the value.
TEST(StunWire, MappedAddressAttributes) {
  struct {
    std::string body;
    std::optional<std::string> want;
  } rows[] = {
      {attr(0x20, kXor4), "203.0.113.5:4000"},
      {attr(0x01, kPlain4), "203.0.113.5:4000"},
      {attr(0x01, kPlain4) + attr(0x20, kXorOther), "198.51.100.7:5000"},
      {attr(0x20, kXorOther) + attr(0x01, kPlain4), "198.51.100.7:5000"},
      {attr(0x8022, "vendor") + attr(0x20, kXor4), "203.0.113.5:4000"},
      {attr(0x20, kXor4.substr(0, 6)), std::nullopt},                    // too short for IPv4
      {attr(0x20, std::string("\0\x03\0\0\0\0\0\0", 8)), std::nullopt},  // unknown family
      {attr(0x8022, "soft"), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& r : rows) {
    auto got = mapped_address(response(r.body), kId);
    // An assertion, so that a mismatch stops before `want` is dereferenced below.
    ASSERT_EQ(got.has_value(), r.want.has_value()) << r.body.size();
    if (got) {
      EXPECT_EQ(got->text(), *r.want);
    }
  }
  // A declared attribute length past the datagram stops the walk.
  std::string cut = response(attr(0x20, kXor4));
  // The attribute still declares 8 bytes but only 6 are left.
  cut.resize(cut.size() - 2);
  EXPECT_FALSE(mapped_address(cut, kId));
}

TEST(StunWire, XorMappedIpv6UsesTransactionId) {
  std::uint8_t ip[16];
  inet_pton(AF_INET6, "2001:db8::1", ip);
  // The cookie followed by the bytes of kId, written out here instead of taken from the parser.
  std::uint8_t mask[16] = {0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Reserved byte, family 2 for IPv6, then port 4000 (0x0FA0) masked with 0x2112.
  std::string v = {0, 2, char(0x0f ^ 0x21), char(0xa0 ^ 0x12)};
  for (int i = 0; i < 16; ++i) v.push_back(char(ip[i] ^ mask[i]));
  auto got = mapped_address(response(attr(0x20, v)), kId);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text(), "[2001:db8::1]:4000");
}

TEST(StunStats, RowsJitterLabelsAndVerdicts) {
  EXPECT_EQ(server_label("192.0.2.10:3478"), "192.0.2.10");
  EXPECT_EQ(server_label("[2001:db8::1]:3478"), "[2001:db8::1]");
  EXPECT_EQ(server_label("nocolon"), "nocolon");
  EXPECT_DOUBLE_EQ(stun_jitter({10, 14, 12}), 6.0);

  // Three samples out of a count of 12 mean 9 lost, or 75 %. The row's jitter is the sum 6 over
  // two steps, 3.0.
  ServerResult r{"a", "a:1", {10, 14, 12}, std::nullopt, 12};
  auto j = server_row(r);
  EXPECT_DOUBLE_EQ(j["jitterMs"].get<double>(), 3.0);
  EXPECT_DOUBLE_EQ(j["lossPct"].get<double>(), 75.0);
  EXPECT_DOUBLE_EQ(j["rttBestMs"].get<double>(), 10.0);
  // A single sample has no neighbour to differ from, so the jitter is null while the timings are
  // all 7.
  r.samples = {7};
  j = server_row(r);
  EXPECT_TRUE(j["jitterMs"].is_null());
  EXPECT_EQ(j["rttAvgMs"], 7.0);
  EXPECT_EQ(j["rttWorstMs"], 7.0);
  // Without samples the timings are null rather than 0, and the row still has its full set of keys
  // in this order.
  r.samples.clear();
  EXPECT_EQ(
      vx::dump_json(server_row(r)),
      R"({"label":"a","host":"a:1","reachable":false,"rttAvgMs":null,"rttBestMs":null,"rttWorstMs":null,)"
      R"("jitterMs":null,"lossPct":100.0,"mappedAddr":null})");

  MappedAddress m1{AF_INET, {203, 0, 113, 5}, 4000}, m2 = m1;
  // Same address and another port: the port alone must make the verdict "symmetric".
  m2.port = 4001;
  auto row = [](std::optional<MappedAddress> m) {
    ServerResult s{"x", "x:1", {}, m, 4};
    // nat_verdict asks whether a row was answered, so a mapped row needs a sample; a row without
    // one stands for a silent server.
    if (m) s.samples = {1};
    return s;
  };
  EXPECT_EQ(nat_verdict({row(m1), row(m1)}), "cone");
  EXPECT_EQ(nat_verdict({row(m1), row(m2)}), "symmetric");
  EXPECT_EQ(nat_verdict({row(m1), row(std::nullopt)}), "unknown");
  EXPECT_EQ(nat_verdict({row(std::nullopt), row(std::nullopt)}), "blocked");
}
