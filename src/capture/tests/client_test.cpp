#include <gtest/gtest.h>

#include "capture/client.hpp"

using namespace vx;

TEST(CaptureInterfaces, ChoiceAndSeenList) {
  std::vector<CaptureInterface> all = {
      {"lo", false, true, true}, {"eth0", true, false, false}, {"eth1", true, true, false}};
  auto chosen = [](const std::vector<CaptureInterface>& from, const std::optional<std::string>& wanted) {
    auto r = choose_capture_interface(from, wanted);
    return r ? *r : "!" + r.error().text;
  };
  EXPECT_EQ(chosen(all, std::nullopt), "eth1");
  EXPECT_EQ(chosen(all, "eth0"), "eth0");  // named: state not examined
  EXPECT_EQ(
      chosen(all, "ETH0"),
      "!No suitable interface found for capture. Seen: lo (mac=false); eth0 (mac=true); eth1 (mac=true)");
  EXPECT_EQ(chosen({}, std::nullopt), "!No suitable interface found for capture. Seen: none");
}
