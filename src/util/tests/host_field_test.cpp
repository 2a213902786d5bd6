// The one rule every host field is held to.
#include <gtest/gtest.h>

#include "util/host_field.hpp"

using namespace vx;

TEST(HostField, WhatAHostCanBe) {
  const std::string label63(63, 'a');
  // 3 * (63 + 1) + 61 = 253 characters, the longest name accepted. One more `b` makes a last label
  // of 62, still within the label limit, so that row is refused for its total length alone. The
  // final dot of `rooted` does not count towards the limit.
  const std::string name253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  const std::string rooted = name253 + ".";
  // Each use widens the plain rule by one form: `zone` admits an IPv6 address with a %zone, `root`
  // admits the lone dot. The table also gives both forms to `name`, which must refuse them.
  const HostUse name{}, connect{.zone = true}, question{.root = true};
  struct Row {
    std::string typed;
    HostUse use;
    // Not owned: two rows point into name253 and rooted, so those strings must outlive the table.
    const char* wire;  // null: refused as no domain name
  } rows[] = {
      {"www.example.test", name, "www.example.test"},
      {"WWW.Example.test.", name, "WWW.Example.test."},
      {"_sip._tcp.example.test", name, "_sip._tcp.example.test"},
      {"4.3.2.1.in-addr.arpa.", name, "4.3.2.1.in-addr.arpa."},
      {"a-b.c1", name, "a-b.c1"},
      {"bücher.test", name, "xn--bcher-kva.test"},
      {"192.0.2.1", name, "192.0.2.1"},
      {"2001:db8::1", name, "2001:db8::1"},
      {"fe80::1%eth1", connect, "fe80::1%eth1"},
      {"fe80::1%3", connect, "fe80::1%3"},
      {".", question, "."},
      {name253, name, name253.c_str()},
      {rooted, name, rooted.c_str()},
      // No host.
      {"exa mple.test", name, nullptr},
      {"fe80::1%eth1", name, nullptr},
      {"fe80::1%", connect, nullptr},
      {"192.0.2.1%eth1", connect, nullptr},
      {"fe80::1%eth 1", connect, nullptr},
      {".", name, nullptr},
      {"a..b", name, nullptr},
      {".a", name, nullptr},
      {"a.b..", name, nullptr},
      {"-a.test", name, nullptr},
      {"a-.test", name, nullptr},
      {"a\\.b.test", name, nullptr},
      {"*.example.test", name, nullptr},
      {"a/b", name, nullptr},
      {"[::1]", name, nullptr},
      {"host:80", name, nullptr},
      {label63 + "a.test", name, nullptr},
      {name253 + "b", name, nullptr},
      {std::string(300, 'a'), name, nullptr},
  };
  for (const auto& r : rows) {
    auto got = host_field(r.typed, r.use);
    if (r.wire) {
      ASSERT_TRUE(got) << r.typed << ": " << got.error().text;
      EXPECT_EQ(*got, r.wire) << r.typed;
    } else {
      ASSERT_FALSE(got) << r.typed << " -> " << *got;
      // rfind from position 0 can match only at the start, which makes this a prefix test. Exact
      // wording is checked after the loop.
      EXPECT_EQ(got.error().text.rfind("Invalid domain name: ", 0), 0u) << got.error().text;
    }
  }
  // The words quote what was typed, short.
  EXPECT_EQ(host_field("exa mple.test").error().text, "Invalid domain name: exa mple.test");
  // Only the first 100 of the 300 letters are quoted, followed by an ellipsis.
  EXPECT_EQ(host_field(std::string(300, 'a')).error().text,
            "Invalid domain name: " + std::string(100, 'a') + "\u2026");
  // A name with no international form keeps the words that say so.
  EXPECT_EQ(host_field("bü b.test").error().text, "'bü b.test' is not a valid international domain name");
}
