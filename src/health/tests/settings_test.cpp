#include <gtest/gtest.h>

#include <cstdlib>

#include "health/settings.hpp"
#include "util/test_settings.hpp"

using namespace vx::health;

TEST(HealthSettings, TestBuildPointsTheProbesElsewhere) {
  if (!vx::test_settings_enabled()) GTEST_SKIP() << "needs a build with VX_TEST_SETTINGS=ON";
  ::unsetenv("VX_HEALTH_ANCHORS");
  ::unsetenv("VX_HEALTH_PROBE_HOST");
  auto s = current_settings();
  ASSERT_EQ(s.anchors.size(), 6u);
  EXPECT_EQ(s.anchors[0].address, "1.1.1.1");
  EXPECT_STREQ(s.anchors[3].family, "ipv6");
  EXPECT_FALSE(s.probe_host.empty());

  ::setenv("VX_HEALTH_ANCHORS", "10.0.0.1, 10.0.0.2", 1);
  ::setenv("VX_HEALTH_PROBE_HOST", "probe.test", 1);
  s = current_settings();
  ASSERT_EQ(s.anchors.size(), 2u);
  EXPECT_EQ(s.anchors[1].address, "10.0.0.2");
  EXPECT_STREQ(s.anchors[1].family, "ipv4");
  EXPECT_EQ(s.probe_host, "probe.test");

  // Family by place: an empty place keeps the others where they are.
  ::setenv("VX_HEALTH_ANCHORS", "a,,,fd00::1,b,c,d", 1);
  s = current_settings();
  ASSERT_EQ(s.anchors.size(), 4u);
  EXPECT_EQ(s.anchors[1].address, "fd00::1");
  EXPECT_STREQ(s.anchors[1].family, "ipv6");
  EXPECT_EQ(s.anchors[3].address, "c");
  ::unsetenv("VX_HEALTH_ANCHORS");
  ::unsetenv("VX_HEALTH_PROBE_HOST");
}
