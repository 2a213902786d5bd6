#include <gtest/gtest.h>

#include <filesystem>

#include "core/app.hpp"
#include "testkit/testkit.hpp"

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

// A test's application never reads or writes the user's own data folder: the
// harness gives each a fresh one and removes it afterwards.
TEST(AppDataFolder, HarnessGivesEachApplicationAFreshFolder) {
  auto user = app_data_dir(*make_app(nullptr));
  std::filesystem::path first;
  {
    testkit::Harness a(nullptr), b(nullptr);
    auto da = app_data_dir(*a.app), db = app_data_dir(*b.app);
    ASSERT_TRUE(da && db);
    EXPECT_NE(*da, *db);
    if (user) {
      EXPECT_NE(*da, *user);
    }
    EXPECT_EQ(da->filename(), kBundleIdentifier);
    EXPECT_TRUE(std::filesystem::is_directory(da->parent_path()));
    EXPECT_TRUE(std::filesystem::is_empty(da->parent_path()));
    first = *da;
  }
  EXPECT_FALSE(std::filesystem::exists(first.parent_path()));
}
