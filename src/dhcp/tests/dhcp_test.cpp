/*
 * Checks the packet builder, the offer parser and the JSON form on bytes held in memory. The reply
 * helper makes a well-formed header to which a test adds options or in which it spoils one field,
 * so that a refusal has one cause. The last test sends the command a bad argument, which is
 * refused before the probe starts.
 */
#include <gtest/gtest.h>

#include "dhcp/dhcp.hpp"
#include "dhcp/dhcp_offer_json.hpp"
#include "testkit/testkit.hpp"

using namespace vx;

namespace {

constexpr std::uint32_t kXid = 0x11223344;

// A BOOTREPLY for kXid offering 10.1.0.50, followed by `options`.
std::vector<std::uint8_t> reply(std::vector<std::uint8_t> options, std::uint8_t op = 2,
                                std::uint32_t xid = kXid) {
  // No end option is added, so unless a test supplies 255 the parser must also stop at the end of
  // the data.
  std::vector<std::uint8_t> d(240 + options.size(), 0);
  d[0] = op;
  d[4] = xid >> 24, d[5] = xid >> 16, d[6] = xid >> 8, d[7] = xid;
  d[16] = 10, d[17] = 1, d[18] = 0, d[19] = 50;
  d[236] = 0x63, d[237] = 0x82, d[238] = 0x53, d[239] = 0x63;
  std::copy(options.begin(), options.end(), d.begin() + 240);
  return d;
}

// The message type alone: enough for an offer, with the sender as the server's name.
const std::vector<std::uint8_t> kOffer = {53, 1, 2};

}  // namespace

TEST(DhcpPacket, DiscoverLayout) {
  auto p = build_dhcp_discover(0xA1B2C3D4, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(p.size(), 254u);
  // The xid must appear high byte first in bytes 4 to 7, and the broadcast flag as 0x80 in byte
  // 10.
  EXPECT_EQ(std::vector<std::uint8_t>(p.begin(), p.begin() + 12),
            (std::vector<std::uint8_t>{1, 1, 6, 0, 0xA1, 0xB2, 0xC3, 0xD4, 0, 0, 0x80, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 28, p.begin() + 34),
            (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(
      std::vector<std::uint8_t>(p.begin() + 236, p.end()),
      (std::vector<std::uint8_t>{0x63, 0x82, 0x53, 0x63, 53, 1, 1, 55, 4, 1, 3, 6, 51, 57, 2, 5, 0xDC, 255}));
}

TEST(DhcpPacket, OfferFields) {
  auto o = parse_dhcp_offer(
      reply({53, 1, 2, 54, 4, 10, 1, 0, 1, 1, 4, 255, 255, 255, 0, 3, 8, 10,   1,    0, 1, 10,
             1,  0, 2, 6,  8, 8,  8, 8, 8, 1, 1, 1,   1,   51,  4, 0, 0, 0x0E, 0x10, 0, 0, 255}),
      kXid, "10.9.9.9");
  ASSERT_TRUE(o);
  EXPECT_EQ(dhcp_offer_json(*o),
            Json::parse(R"({"serverIp":"10.1.0.1","offeredIp":"10.1.0.50","subnet":"255.255.255.0",
    "router":"10.1.0.1","dns":["8.8.8.8","1.1.1.1"],"leaseSecs":3600})"));
  // "dns" would come first in sorted order, so this shows that keys keep the order in which they
  // were set.
  EXPECT_EQ(dhcp_offer_json(*o).begin().key(), "serverIp");
}

TEST(DhcpPacket, OptionEdges) {
  // The first row has a 6-byte DNS option: one address, two bytes left over and ignored. The
  // second repeats the option and the addresses add up. The fourth has a 3-byte mask and a 2-byte
  // lease, both ignored for their length, and ends in a code without a length.
  struct {
    std::vector<std::uint8_t> options;
    const char* want;  // JSON of the offer, or "" for none
  } rows[] = {
      {{53, 1, 2, 6, 6, 9, 9, 9, 9, 7, 7},
       R"({"serverIp":"10.9.9.9","offeredIp":"10.1.0.50","subnet":null,"router":null,"dns":["9.9.9.9"],"leaseSecs":null})"},
      {{53, 1, 2, 6, 4, 1, 1, 1, 1, 6, 4, 2, 2, 2, 2},
       R"({"serverIp":"10.9.9.9","offeredIp":"10.1.0.50","subnet":null,"router":null,"dns":["1.1.1.1","2.2.2.2"],"leaseSecs":null})"},
      // subnet read before an option that runs past the end still counts
      {{53, 1, 2, 1, 4, 255, 0, 0, 0, 54, 9, 1},
       R"({"serverIp":"10.9.9.9","offeredIp":"10.1.0.50","subnet":"255.0.0.0","router":null,"dns":[],"leaseSecs":null})"},
      {{53, 1, 2, 1, 3, 255, 0, 0, 51, 2, 0, 1, 54},
       R"({"serverIp":"10.9.9.9","offeredIp":"10.1.0.50","subnet":null,"router":null,"dns":[],"leaseSecs":null})"},
      {{53, 1, 5}, ""},             // ACK
      {{53, 1, 6}, ""},             // NAK
      {{0, 0, 255, 53, 1, 2}, ""},  // end before the type
      {{}, ""},
  };
  for (const auto& r : rows) {
    auto o = parse_dhcp_offer(reply(r.options), kXid, "10.9.9.9");
    if (!*r.want) {
      EXPECT_FALSE(o);
    } else {
      ASSERT_TRUE(o) << r.want;
      EXPECT_EQ(dhcp_offer_json(*o), Json::parse(r.want));
    }
  }
  auto zero = reply(kOffer);
  zero[16] = zero[17] = zero[18] = zero[19] = 0;
  EXPECT_TRUE(dhcp_offer_json(*parse_dhcp_offer(zero, kXid, "s"))["offeredIp"].is_null());
  // Each of these spoils one thing: a request instead of a reply, another transaction id, the last
  // cookie byte, and a packet of 239 bytes that ends one short of the full cookie.
  EXPECT_FALSE(parse_dhcp_offer(reply(kOffer, 1), kXid, "s"));
  EXPECT_FALSE(parse_dhcp_offer(reply(kOffer, 2, kXid + 1), kXid, "s"));
  auto cookie = reply(kOffer);
  cookie[239] = 0;
  EXPECT_FALSE(parse_dhcp_offer(cookie, kXid, "s"));
  auto shorter = reply({});
  shorter.resize(239);
  EXPECT_FALSE(parse_dhcp_offer(shorter, kXid, "s"));
}

TEST(DhcpPacket, ArgumentError) {
  testkit::Harness h(register_dhcp_commands);
  auto a = h.call("dhcp_probe", R"({"timeoutMs":"x"})");
  ASSERT_FALSE(a.ok);
  // A match at position 0 checks only how the message begins; the detail after it may change.
  EXPECT_EQ(a.error.rfind("invalid args `timeoutMs` for command `dhcp_probe`", 0), 0u) << a.error;
}
