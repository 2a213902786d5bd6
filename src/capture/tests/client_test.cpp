#include <gtest/gtest.h>

#include "capture/client.hpp"

using namespace vx;

TEST(CaptureInterfaces, ChoiceAndSeenList) {
  std::vector<CaptureInterface> all = {
      {"lo", false, true, true}, {"eth0", true, false, false}, {"eth1", true, true, false}};
  std::string msg;
  EXPECT_EQ(choose_capture_interface(all, std::nullopt, &msg), "eth1");
  EXPECT_EQ(choose_capture_interface(all, "eth0", &msg), "eth0");  // named: state not examined
  EXPECT_EQ(choose_capture_interface(all, "ETH0", &msg), std::nullopt);
  EXPECT_EQ(
      msg, "No suitable interface found for capture. Seen: lo (mac=false); eth0 (mac=true); eth1 (mac=true)");
  EXPECT_EQ(choose_capture_interface({}, std::nullopt, &msg), std::nullopt);
  EXPECT_EQ(msg, "No suitable interface found for capture. Seen: none");
}
