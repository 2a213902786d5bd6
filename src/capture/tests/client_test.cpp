#include <gtest/gtest.h>

#include "capture/client.hpp"
#include "util/os_error.hpp"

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

TEST(CaptureErrors, RecordsGiveTheSystemTextWhenTheErrnoIsKnown) {
  struct {
    const char* payload;
    std::string text;
    int code;
  } cases[] = {
      {"1\tignored", os_error_text(1), 1},
      {"0\tNo such device exists", "No such device exists", 0},
      {"no tab at all", "no tab at all", 0},
  };
  for (const auto& c : cases) {
    Error e = capture_error(c.payload);
    EXPECT_EQ(e.text, c.text) << c.payload;
    EXPECT_EQ(e.code, c.code) << c.payload;
  }
}
