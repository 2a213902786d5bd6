/*
 * Checks the built-in anchors and how a list's places map to families, including gaps, surplus
 * entries and an empty list.
 */
#include <gtest/gtest.h>

#include "health/settings.hpp"

using namespace vx::health;

TEST(HealthSettings, DefaultsAreThePublicTable) {
  Settings s;
  ASSERT_EQ(s.anchors.size(), 6u);
  EXPECT_EQ(s.anchors[0].address, "1.1.1.1");
  EXPECT_STREQ(s.anchors[2].family, "ipv4");
  EXPECT_EQ(s.anchors[3].address, "2606:4700:4700::1111");
  EXPECT_STREQ(s.anchors[3].family, "ipv6");
  EXPECT_EQ(s.probe_host, "www.cloudflare.com");
}

TEST(HealthSettings, AnchorListsTakeTheirFamilyByPlace) {
  auto a = anchors_from_list("10.0.0.1, 10.0.0.2");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[1].address, "10.0.0.2");
  EXPECT_STREQ(a[1].family, "ipv4");

  // An empty place keeps the others where they are; a seventh is dropped.
  a = anchors_from_list("a,,,fd00::1,b,c,d");
  // Place one is a, places two and three are empty, and fd00::1, b and c fill four to six, leaving
  // four anchors.
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[1].address, "fd00::1");
  EXPECT_STREQ(a[1].family, "ipv6");
  EXPECT_EQ(a[3].address, "c");

  EXPECT_TRUE(anchors_from_list("").empty());
}
