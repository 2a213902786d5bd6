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

namespace {

// A reply to a PTR query: `qname` asked, `answers` PTR names (each pointing
// back at the question), `rcode` in the flags.
std::vector<std::uint8_t> ptr_reply(std::uint16_t id, const std::string& qname,
                                    const std::vector<std::string>& answers, std::uint8_t rcode = 0) {
  auto name = [](std::vector<std::uint8_t>& out, const std::string& dotted) {
    std::size_t at = 0;
    while (at < dotted.size()) {
      auto dot = dotted.find('.', at);
      if (dot == std::string::npos) dot = dotted.size();
      out.push_back(static_cast<std::uint8_t>(dot - at));
      out.insert(out.end(), dotted.begin() + static_cast<long>(at), dotted.begin() + static_cast<long>(dot));
      at = dot + 1;
    }
    out.push_back(0);
  };
  std::vector<std::uint8_t> m{static_cast<std::uint8_t>(id >> 8),
                              static_cast<std::uint8_t>(id),
                              0x81,
                              static_cast<std::uint8_t>(0x80 | rcode),
                              0,
                              1,
                              0,
                              static_cast<std::uint8_t>(answers.size()),
                              0,
                              0,
                              0,
                              0};
  name(m, qname);
  m.insert(m.end(), {0, 12, 0, 1});
  for (const auto& a : answers) {
    std::vector<std::uint8_t> rdata;
    name(rdata, a);
    m.insert(m.end(), {0xC0, 12, 0, 12, 0, 1, 0, 0, 0, 60, 0, static_cast<std::uint8_t>(rdata.size())});
    m.insert(m.end(), rdata.begin(), rdata.end());
  }
  return m;
}

}  // namespace

TEST(SweepPtr, RepliesCheckedBeforeDecoding) {
  const std::uint32_t ip = 0x0A000001;  // 10.0.0.1
  const std::string q = "1.0.0.10.in-addr.arpa";
  auto truncated = ptr_reply(7, q, {"host.example"});
  truncated.resize(truncated.size() - 3);
  auto lying_count = ptr_reply(7, q, {"host.example"});
  lying_count[7] = 2;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> reply;
    std::optional<std::optional<std::string>> want;
  };
  const Case cases[] = {
      {"answer", ptr_reply(7, q, {"host.example"}), std::optional<std::string>("host.example")},
      {"NXDOMAIN", ptr_reply(7, q, {}, 3), std::optional<std::string>()},
      {"upper-case question", ptr_reply(7, "1.0.0.10.IN-ADDR.ARPA", {"h.example"}),
       std::optional<std::string>("h.example")},
      {"other id", ptr_reply(8, q, {"host.example"}), std::nullopt},
      {"other question", ptr_reply(7, "2.0.0.10.in-addr.arpa", {"spoof.example"}), std::nullopt},
      {"record cut short", truncated, std::nullopt},
      {"more records counted than sent", lying_count, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_ptr_reply(c.reply, 7, ip), c.want) << c.what;
}
