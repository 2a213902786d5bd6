/*
 * Checks how LLDP and CDP frames become neighbour JSON, and how discovery errors become payloads.
 * Frame tests build or alter bytes with the shared helpers, pass them through decode() and compare
 * one field or the full dumped text. The short-span test instead calls the two protocol decoders
 * directly, so that it can pass a length smaller than the buffer behind it.
 */
#include <gtest/gtest.h>

#include "discovery/neighbor.hpp"
#include "discovery/neighbor_json.hpp"
#include "frames.hpp"

using namespace vx;
using namespace vx::frames;

namespace {
// A frame that yields no neighbour becomes JSON null as a whole, unlike a bare neighbour, which is
// an object with null fields.
Json decode(const Buf& f) {
  auto n = decode_frame(ByteView(f.data(), f.size()));
  return n ? neighbor_json(*n) : Json(nullptr);
}
}  // namespace

// Compares the dumped text, so a change in key order fails even when the values are the same.
TEST(Lldp, FullAdvertisementInKeyOrder) {
  EXPECT_EQ(
      dump_json(decode(sample_lldp())),
      R"({"protocol":"LLDP","deviceId":"core-sw1","portId":"Gi1/0/12","platform":null,)"
      R"("software":"SwitchOS 9.3","vlan":10,"capabilities":["Bridge","Router"],)"
      R"("mgmtAddress":"10.0.0.2","portDescription":"uplink to desk","sourceMac":"02:11:22:33:44:55","ttl":120})");
}

TEST(Lldp, FieldRules) {
  // Subtype 4 marks the chassis id as a MAC address, shown as colon-separated hex when no system
  // name replaces it.
  Buf mac_chassis = lldp_tlv(1, {4, 0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC});
  Buf v4 = lldp_tlv(8, {5, 1, 10, 0, 0, 2, 2, 0, 0, 0, 1, 0});
  Buf v6 = lldp_tlv(8, {17, 2, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1, 0});
  // Family 6 is a MAC address, so this entry is well formed but gives no IP.
  Buf mac_mgmt = lldp_tlv(8, {7, 6, 0, 0x11, 0x22, 0xAA, 0xBB, 0xCC, 2, 0, 0, 0, 1, 0});
  // Each row wraps its TLVs in an LLDP frame and checks a single key of the result.
  struct Row {
    const char* what;
    Buf tlvs;
    const char* key;
    Json want;
  } rows[] = {
      {"chassis MAC without a name", mac_chassis, "deviceId", "00:11:22:aa:bb:cc"},
      {"blank system name clears", cat({mac_chassis, lldp_tlv(5, bytes("  "))}), "deviceId", nullptr},
      {"second chassis ignored",
       cat({lldp_tlv(1, cat({{7}, bytes("a")})), lldp_tlv(1, cat({{7}, bytes("b")}))}), "deviceId", "a"},
      {"non-printable port id as hex", lldp_tlv(2, {3, 0x0A, 0, 0, 1}), "portId", "0a:00:00:01"},
      {"printable port id whatever subtype", lldp_tlv(2, cat({{3}, bytes("Gi1/0/12")})), "portId",
       "Gi1/0/12"},
      {"empty id absent", lldp_tlv(2, {3}), "portId", nullptr},
      {"mask 0x0100 names nothing", lldp_tlv(7, {0, 0, 0x01, 0x00}), "capabilities", Json::array()},
      {"short capabilities ignored", lldp_tlv(7, {0, 0x14}), "capabilities", Json::array()},
      {"IPv6 management address", v6, "mgmtAddress", "2001:db8::1"},
      // A non-IP address after an IP one must not hide the IP.
      {"IP kept over a later MAC address", cat({v4, mac_mgmt}), "mgmtAddress", "10.0.0.2"},
      {"IP after a MAC address", cat({mac_mgmt, v4}), "mgmtAddress", "10.0.0.2"},
      {"first IP wins", cat({v4, v6}), "mgmtAddress", "10.0.0.2"},
      {"other OUI is no VLAN", lldp_tlv(127, {0x00, 0x12, 0x0F, 1, 0, 10}), "vlan", nullptr},
      {"trailing NUL and spaces trimmed", lldp_tlv(4, bytes(std::string(" port 1\0\0", 9))),
       "portDescription", "port 1"},
      {"invalid UTF-8 replaced", lldp_tlv(6, {'a', 0xFF, 'b'}), "software",
       "a\xEF\xBF\xBD"
       "b"},
      {"decoding stops at End", cat({lldp_tlv(0, {}), lldp_tlv(5, bytes("x"))}), "deviceId", nullptr},
      {"overlong TLV stops, earlier kept", cat({lldp_tlv(5, bytes("sw")), Buf{0x0C, 0x40, 'x'}}), "deviceId",
       "sw"},
  };
  for (const auto& r : rows) EXPECT_EQ(decode(lldp_frame(r.tlvs))[r.key], r.want) << r.what;
}

TEST(Lldp, ShortFrameGivesBareNeighbour) {
  // The one byte after the 14-byte Ethernet header is half of a two-byte TLV header, so no TLV can
  // be read.
  Buf f = lldp_frame({0x02});  // 15 bytes
  EXPECT_EQ(
      dump_json(decode(f)),
      R"({"protocol":"LLDP","deviceId":null,"portId":null,"platform":null,"software":null,"vlan":null,)"
      R"("capabilities":[],"mgmtAddress":null,"portDescription":null,"sourceMac":"02:11:22:33:44:55","ttl":null})");
}

TEST(Cdp, FullAdvertisement) {
  EXPECT_EQ(dump_json(decode(sample_cdp())),
            R"({"protocol":"CDP","deviceId":"edge-sw2","portId":"GigabitEthernet0/3","platform":"ES-2400",)"
            R"("software":"NetOS 15.2","vlan":20,"capabilities":["Switch","IGMP"],"mgmtAddress":"192.0.2.7",)"
            R"("portDescription":null,"sourceMac":"02:11:22:33:44:55","ttl":180})");
}

TEST(Cdp, FieldRulesAndShortFrames) {
  // One address entry with the eight-byte protocol form, ending in 0x86DD for IPv6. It is
  // complete, yet CDP reports no management address for it.
  Buf v6_only =
      cdp_tlv(2, cat({{0, 0, 0, 1, 2, 8, 0xAA, 0xAA, 0x03, 0, 0, 0, 0x86, 0xDD, 0, 16}, Buf(16, 1)}));
  // The IPv4 entry is found only if the walk skips exactly the 16 bytes of the IPv6 address before
  // it.
  Buf v6_then_v4 =
      cdp_tlv(2, cat({{0, 0, 0, 2, 2, 1, 0xCC, 0, 16}, Buf(16, 1), {1, 1, 0xCC, 0, 4, 10, 1, 2, 3}}));
  // The entry claims a four-byte address but holds one byte, so it must not yield a partial
  // address.
  Buf truncated = cdp_tlv(2, {0, 0, 0, 1, 1, 1, 0xCC, 0, 4, 10});
  EXPECT_EQ(decode(cdp_frame(v6_only))["mgmtAddress"], nullptr);
  EXPECT_EQ(decode(cdp_frame(v6_then_v4))["mgmtAddress"], "10.1.2.3");
  EXPECT_EQ(decode(cdp_frame(truncated))["mgmtAddress"], nullptr);
  // A native VLAN TLV with no value leaves the VLAN null instead of reading the bytes after it.
  EXPECT_EQ(decode(cdp_frame(cdp_tlv(10, {})))["vlan"], nullptr);

  Buf full = cdp_frame({});
  // At 22 bytes the CDP header is absent, and at 25 it lacks its last byte. Both still give a
  // neighbour, but the TTL needs the complete four-byte header.
  for (std::size_t len : {22, 25}) {
    Json j = decode(Buf(full.begin(), full.begin() + len));
    EXPECT_EQ(j["protocol"], "CDP");
    EXPECT_EQ(j["ttl"], nullptr) << len;
    EXPECT_EQ(j["sourceMac"], "02:11:22:33:44:55");
  }
  // 22 + 4 = 26 bytes complete the header, so the TTL appears without any TLV.
  EXPECT_EQ(decode(Buf(full.begin(), full.begin() + 26))["ttl"], 180);
  // A TLV length below its header stops the walk.
  EXPECT_EQ(
      decode(cdp_frame(cat({cdp_tlv(1, bytes("a")), Buf{0, 3, 0, 2}, cdp_tlv(3, bytes("p"))})))["portId"],
      nullptr);
}

// Called directly, the decoders read nothing past a span shorter than their
// headers, even when the bytes behind it belong to a whole frame.
TEST(Frames, DecodersStayInsideShortSpans) {
  Buf lldp = sample_lldp(), cdp = sample_cdp();
  // LLDP needs the 14-byte Ethernet header; 13 is the longest length that must fail.
  for (std::size_t len : {0, 1, 6, 11, 12, 13}) EXPECT_FALSE(decode_lldp(ByteView(lldp.data(), len))) << len;
  // CDP needs 14 bytes of Ethernet header plus 8 of LLC and SNAP, so 21 still fails.
  for (std::size_t len : {0, 6, 11, 12, 14, 21}) EXPECT_FALSE(decode_cdp(ByteView(cdp.data(), len))) << len;
  EXPECT_EQ(decode_lldp(ByteView(lldp.data(), 14))->sourceMac, "02:11:22:33:44:55");
  EXPECT_EQ(decode_cdp(ByteView(cdp.data(), 22))->sourceMac, "02:11:22:33:44:55");
}

TEST(Frames, OtherTrafficIgnored) {
  Buf ipv4 = cat({Buf(6, 0xFF), kSrc, {0x08, 0x00}, Buf(30, 0)});
  Buf cdp_wrong_dst = sample_cdp();
  // Changes the last byte of the destination MAC, leaving the rest of the frame valid CDP.
  cdp_wrong_dst[5] = 0xcd;
  Buf cdp_wrong_pid = sample_cdp();
  // Byte 21 is the low byte of the SNAP protocol id, so 0x2000 becomes 0x2001.
  cdp_wrong_pid[21] = 0x01;
  EXPECT_EQ(decode(ipv4), nullptr);
  EXPECT_EQ(decode(cdp_wrong_dst), nullptr);
  EXPECT_EQ(decode(cdp_wrong_pid), nullptr);
  // One byte short of an Ethernet header.
  EXPECT_EQ(decode(Buf(13, 0)), nullptr);
}

// The flag forces needsPrivilege to true; without it the message text decides. The first two rows
// share one message to show this.
TEST(DiscoveryErrors, PrivilegeRule) {
  struct {
    const char* msg;
    bool flag;
    bool want;
  } rows[] = {
      {"No such device (os error 19)", false, false},
      {"No such device (os error 19)", true, true},
      {"No such file or directory (os error 2)", false, true},
      {"Operation not permitted (os error 1)", false, true},
      {"Cannot open BPF device", false, true},
      {"Access Denied", false, true},
      {"No suitable interface found for capture. Seen: none", false, false},
  };
  for (const auto& r : rows) {
    Json j = discovery_error_payload(r.msg, r.flag);
    // Comparing the whole payload also checks that the message passes through unchanged.
    EXPECT_EQ(dump_json(j), dump_json(Json{{"message", r.msg}, {"needsPrivilege", r.want}})) << r.msg;
  }
}
