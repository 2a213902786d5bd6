#include <gtest/gtest.h>

#include "window_fit.hpp"

using vx::shell::fit_first_size;
using vx::shell::Size;

TEST(WindowFit, FirstSizeStaysInsideTheWorkArea) {
  const Size wanted{1280, 857}, minimum{980, 665}, title{0, 37};
  struct {
    Size area, decorations, size, min;
  } rows[] = {
      {{1920, 1050}, title, wanted, minimum},           // room to spare
      {{1440, 868}, title, {1280, 831}, minimum},       // a 900-pixel screen with a panel
      {{1024, 738}, {8, 37}, {1016, 701}, {980, 665}},  // borders take width too
      {{800, 568}, title, {800, 531}, {800, 531}},      // the minimum shrinks with it
      {{0, 0}, title, wanted, minimum},                 // no work area known
      {{1280, 894}, title, wanted, minimum},            // exactly fits
  };
  for (const auto& r : rows) {
    auto got = fit_first_size(wanted, minimum, r.area, r.decorations);
    EXPECT_EQ(got.size, r.size) << r.area.width << "x" << r.area.height;
    EXPECT_EQ(got.minimum, r.min) << r.area.width << "x" << r.area.height;
  }
}
