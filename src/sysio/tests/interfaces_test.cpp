/*
 * Feeds hand-made address entries to build_interface_list and checks the rows that come back, so
 * no real interface is needed. The helpers link, v4 and v6 each build one entry of one kind, and a
 * test lists several entries under the same name to see them merged into one row. The checks cover
 * row order, address text, flags and the JSON form of a row. The last test skips the list and
 * calls format_ipv6 directly.
 */
#include <gtest/gtest.h>

#include <net/if.h>

#include "sysio/interface_json.hpp"
#include "sysio/interfaces.hpp"

using namespace vx;
using Kind = IfAddrEntry::Kind;

namespace {

IfAddrEntry link(const std::string& name, std::uint32_t flags, std::array<std::uint8_t, 6> hw) {
  IfAddrEntry e;
  e.name = name;
  e.kind = Kind::Link;
  e.hw = hw;
  e.flags = flags;
  return e;
}
IfAddrEntry v4(const std::string& name, std::uint32_t flags, std::array<std::uint8_t, 4> a) {
  IfAddrEntry e;
  e.name = name;
  e.kind = Kind::V4;
  // An IPv4 address fills only the first four of the 16 address bytes; the kind tells the reader
  // how many count.
  std::copy(a.begin(), a.end(), e.addr.begin());
  e.flags = flags;
  return e;
}
IfAddrEntry v6(const std::string& name, std::uint32_t flags, std::array<std::uint8_t, 16> a) {
  IfAddrEntry e;
  e.name = name;
  e.kind = Kind::V6;
  e.addr = a;
  e.flags = flags;
  return e;
}
constexpr std::uint32_t UP = IFF_UP, LOOP = IFF_LOOPBACK;

std::vector<std::string> names(const std::vector<InterfaceInfo>& l) {
  std::vector<std::string> out;
  for (const auto& i : l) out.push_back(i.name);
  return out;
}

}  // namespace

TEST(InterfaceList, MergesConvertsAndSorts) {
  std::vector<IfAddrEntry> sys = {
      link("lo0", UP | LOOP, {}),
      v4("lo0", UP | LOOP, {127, 0, 0, 1}),
      link("en0", UP, {0xa4, 0x83, 0xe7, 0x0b, 0x1c, 0xa0}),
      v4("en0", UP, {192, 168, 1, 20}),
      v4("en0", UP, {192, 168, 1, 21}),
      link("en1", 0, {1, 2, 3, 4, 5, 6}),
      link("utun0", UP, {}),
      v6("utun0", UP, {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
      v4("ppp0", UP, {10, 0, 0, 1}),  // addresses but no link-level entry
  };
  auto list = build_interface_list(sys);
  // Three groups, each sorted by name: interfaces that are up, then en1, which is down, then the
  // loopback. lo0 comes last although it is up.
  EXPECT_EQ(names(list), (std::vector<std::string>{"en0", "ppp0", "utun0", "en1", "lo0"}));
  const auto& en0 = list[0];
  EXPECT_EQ(en0.ipv4, (std::vector<std::string>{"192.168.1.20", "192.168.1.21"}));
  EXPECT_EQ(en0.mac, "a4:83:e7:0b:1c:a0");
  // No link entry means no hardware address at all, unlike lo0 below, whose link entry holds six
  // zero bytes and so gives a text of zeros.
  EXPECT_EQ(list[1].mac, std::nullopt);
  EXPECT_EQ(list[2].ipv6, std::vector<std::string>{"fe80::1"});
  EXPECT_TRUE(list[2].ipv4.empty());
  EXPECT_FALSE(list[3].is_up);
  EXPECT_TRUE(list[4].is_loopback);
  EXPECT_EQ(list[4].mac, "00:00:00:00:00:00");

  auto j = interface_json(list[1]);
  EXPECT_EQ(
      dump_json(j),
      R"({"name":"ppp0","description":null,"ipv4":["10.0.0.1"],"ipv6":[],"mac":null,"is_up":true,"is_loopback":false})");
}

TEST(InterfaceList, FlagsAddUpAndLaterHardwareWins) {
  // The flags of the entries are joined, so UP from the middle entry survives the last one, which
  // carries 0. The hardware address is replaced instead: 02 from the last link entry, not 01 from
  // the first.
  auto list = build_interface_list(
      {link("x", 0, {1, 1, 1, 1, 1, 1}), v4("x", UP, {1, 2, 3, 4}), link("x", 0, {2, 2, 2, 2, 2, 2})});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].is_up);
  EXPECT_EQ(list[0].mac, "02:02:02:02:02:02");
}

TEST(InterfaceList, NamesSortByteWise) {
  // All are up, so the name alone decides the order. "en10" precedes "en2" because '1' is less
  // than '2', and "Eth0" leads because capitals have lower byte values. The name starting with
  // byte 0xc3 must come last, which holds only if bytes compare as unsigned.
  std::vector<IfAddrEntry> sys;
  for (const char* n : {"en2", "en10", "eth0", "Eth0", "en", "\xc3\xa9th0", "en0"})
    sys.push_back(link(n, UP, {}));
  EXPECT_EQ(names(build_interface_list(sys)),
            (std::vector<std::string>{"Eth0", "en", "en0", "en10", "en2", "eth0", "\xc3\xa9th0"}));
  EXPECT_TRUE(build_interface_list({}).empty());
}

TEST(InterfaceList, Ipv6Text) {
  // Each pair of bytes makes one hex group without leading zeros, so 0x0d, 0xb8 becomes "db8". In
  // the fe80 case the groups are fe80, 0, 0, 0, abcd, ef, 0, 0: the run of three shrinks to "::"
  // and the run of two stays written out.
  struct {
    std::array<std::uint8_t, 16> a;
    const char* text;
  } cases[] = {
      {{}, "::"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:db8::1"},
      // leftmost of two equal runs
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, "2001:db8::1:0:0:1"},
      // the longer run wins over the earlier one
      {{0x20, 0x01, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:0:0:1::1"},
      // a single zero group is not compressed
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, "2001:db8:0:1:1:1:1:1"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1}, "::ffff:192.0.2.1"},
      // IPv4-compatible form is not used (the C library would write ::1.2.3.4)
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, "::102:304"},
      {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0xab, 0xcd, 0, 0xef, 0, 0, 0, 0}, "fe80::abcd:ef:0:0"},
      {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "1::"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_ipv6(c.a), c.text);
}
