#include <gtest/gtest.h>

#include "sweep/sweep_parts.hpp"

using namespace vx;

namespace {

std::string hosts_error(const std::string& cidr) {
  auto r = sweep_hosts(cidr);
  return r ? "" : r.error().text;
}

}  // namespace

TEST(SweepBlock, HostRanges) {
  struct {
    const char* cidr;
    std::size_t count;
    const char* first;
    const char* last;
  } rows[] = {
      {"192.168.1.77/24", 254, "192.168.1.1", "192.168.1.254"},
      {"10.0.0.0/30", 2, "10.0.0.1", "10.0.0.2"},
      {"10.0.0.0/31", 2, "10.0.0.0", "10.0.0.1"},
      {"10.0.0.5/32", 1, "10.0.0.5", "10.0.0.5"},
      {"10.0.0.0/22", 1022, "10.0.0.1", "10.0.3.254"},
      {" 192.168.1.0 / +24 ", 254, "192.168.1.1", "192.168.1.254"},
  };
  for (const auto& r : rows) {
    auto found = sweep_hosts(r.cidr);
    ASSERT_TRUE(found) << r.cidr << ": " << found.error().text;
    const auto& h = *found;
    ASSERT_EQ(h.size(), r.count) << r.cidr;
    EXPECT_EQ(ipv4_text(h.front()), r.first);
    EXPECT_EQ(ipv4_text(h.back()), r.last);
  }
}

TEST(SweepBlock, Refusals) {
  struct {
    const char* cidr;
    const char* want;
  } rows[] = {
      {"10.0.0.0/21", "CIDR /21 expands to 2046 hosts (limit 1024). Use a /22 or smaller block."},
      {"0.0.0.0/0", "CIDR /0 expands to 4294967294 hosts (limit 1024). Use a /22 or smaller block."},
      {"10.0.0.0/33", "Prefix must be between 0 and 32"},
      {"10.0.0.0/x", "Invalid prefix: x"},
      {"10.0.0.0/8/9", "Invalid prefix: 8/9"},
      {"10.0.0.0/", "Invalid prefix: "},
      {"10.0.0/24", "Invalid IPv4 address: 10.0.0"},
      {"10.0.0.0", "CIDR must be in a.b.c.d/prefix form, e.g. 192.168.1.0/24"},
  };
  for (const auto& r : rows) EXPECT_EQ(hosts_error(r.cidr), r.want) << r.cidr;
}

TEST(SweepBlock, ProbeBound) {
  auto size_error = [](std::size_t hosts, std::size_t ports) -> std::string {
    auto r = check_sweep_size(hosts, ports);
    return r ? "" : r.error().text;
  };
  EXPECT_EQ(size_error(1024, 64), "");
  EXPECT_EQ(size_error(1, 65535), "");
  EXPECT_EQ(size_error(1022, 65535),
            "A sweep of 1022 hosts and 65535 ports is 66976770 probes (limit 65536). Use a smaller block or "
            "fewer ports.");
  EXPECT_EQ(size_error(2, 65535),
            "A sweep of 2 hosts and 65535 ports is 131070 probes (limit 65536). Use a smaller block or fewer "
            "ports.");
}

TEST(SweepArp, ListingForms) {
  auto t = parse_arp_output(
      "? (192.168.1.1) at 0:1b:3:a:bc:de on en0 ifscope [ethernet]\n"
      "? (192.168.1.2) at (incomplete) on en0 ifscope [ethernet]\n"
      "? (192.168.1.3) at <incomplete> on eth0\n"
      "host (192.168.1.4) at 5A:1E:00:AA:BB:CC [ether] on eth0\n"
      "00-1B-03-0A-BC-DE 192.168.1.5\n"
      "? (192.168.1.6) at 0:1b:3:a:bc on eth0\n"
      "? (192.168.1.7) at 0:1b:3:a:bc:de:f on eth0\n"
      "? (192.168.1.8) at 0:1b:3:a:bc:xyz on eth0\n"
      "? (192.168.1.4) at 00:00:00:00:00:04 [ether] on eth1\n"
      "no address 00:11:22:33:44:55\n");
  std::map<std::uint32_t, std::string> want = {
      {0xC0A80101, "00:1b:03:0a:bc:de"},
      {0xC0A80104, "00:00:00:00:00:04"},
      {0xC0A80105, "00:1b:03:0a:bc:de"},
  };
  EXPECT_EQ(t, want);
}
