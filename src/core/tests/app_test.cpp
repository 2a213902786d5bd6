#include <gtest/gtest.h>

#include "core/app.hpp"

using namespace vx;

// Each application reads the data folder it was given, whatever another
// application in the same process was given.
TEST(AppDataFolder, EachApplicationHasItsOwn) {
  auto a = make_app(nullptr);
  auto b = make_app(nullptr);
  a->settings().set(DataFolder{"/tmp/vx-data-a/ai.gorvel.xuqa"});
  b->settings().set(DataFolder{"/tmp/vx-data-b/ai.gorvel.xuqa"});
  auto da = app_data_dir(*a);
  auto db = app_data_dir(*b);
  ASSERT_TRUE(da && db);
  EXPECT_EQ(*da, "/tmp/vx-data-a/ai.gorvel.xuqa");
  EXPECT_EQ(*db, "/tmp/vx-data-b/ai.gorvel.xuqa");

  b->settings().set(DataFolder{});
  auto none = app_data_dir(*b);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "the user's data directory could not be determined");
}

// Made once at start from the environment: the user's folder with the
// bundle identifier last.
TEST(AppDataFolder, FilledWhenTheApplicationIsMade) {
  auto dir = app_data_dir(*make_app(nullptr));
  ASSERT_TRUE(dir) << dir.error().text;
  EXPECT_TRUE(dir->is_absolute());
  EXPECT_EQ(dir->filename(), kBundleIdentifier);
}
