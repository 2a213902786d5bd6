/*
 * Checks that a frequency in MHz and a width become channel text, and that a frequency outside the
 * bands gives nothing.
 */
#include <gtest/gtest.h>

#include "platform/linux_link.hpp"

TEST(ChannelText, Bands) {
  EXPECT_EQ(vx::platform::channel_text(5180, 80), "36 (5GHz, 80MHz)");
  EXPECT_EQ(vx::platform::channel_text(2437, 20), "6 (2GHz, 20MHz)");
  EXPECT_EQ(vx::platform::channel_text(2484, 0), "14 (2GHz)");
  EXPECT_EQ(vx::platform::channel_text(5975, 160), "5 (6GHz, 160MHz)");
  EXPECT_FALSE(vx::platform::channel_text(900, 20));
}
