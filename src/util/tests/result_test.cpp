/*
 * Checks that a Result can be asked for its error in either state: a success answers with empty
 * text and code 0, a failure with its errno.
 */
#include "util/result.hpp"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(Result, ErrorOfASuccessIsEmptyInsteadOfUndefined) {
  Result<void> done;
  Result<std::string> value = std::string("seven");
  EXPECT_TRUE(done.error().text.empty());
  EXPECT_EQ(done.error().code, 0);
  EXPECT_TRUE(value.error().text.empty());
  EXPECT_EQ(error_code_of(value), 0);

  Result<void> failed = os_failure(ENOENT);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error().code, ENOENT);
  EXPECT_FALSE(failed.error().text.empty());
}

}  // namespace
}  // namespace vx
