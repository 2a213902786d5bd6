/*
 * Runs the path MTU search against predicates in place of real pings; payloads exclude 28 header
 * bytes, which the result includes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "health/link_facts.hpp"

using namespace vx::health;

// The range starts at 806 because the fallback payload is 778, and 778 + 28 = 806.
TEST(PathMtuSearch, FindsEveryMtuExactly) {
  for (std::uint32_t mtu = 806; mtu <= 1500; ++mtu) {
    int pings = 0;
    auto got = path_mtu_search([&](std::uint32_t payload) {
      ++pings;
      return payload + 28 <= mtu;
    });
    ASSERT_EQ(got, mtu);
    ASSERT_LE(pings, 10);
  }
}

TEST(PathMtuSearch, GivesUpAfterTwoFirstFailures) {
  std::vector<std::uint32_t> sent;
  auto got = path_mtu_search([&](std::uint32_t p) {
    sent.push_back(p);
    return false;
  });
  EXPECT_FALSE(got);
  EXPECT_EQ(sent, (std::vector<std::uint32_t>{1010, 778}));
  // Below 806 the second probe fails too.
  EXPECT_FALSE(path_mtu_search([](std::uint32_t p) { return p + 28 <= 805; }));
}

TEST(PathMtuSearch, FailuresAfterASuccessOnlyNarrow) {
  int n = 0;
  auto got = path_mtu_search([&](std::uint32_t p) { return ++n == 1 ? true : p + 28 <= 1038; });
  // The first success, 1010 + 28, remains the result.
  EXPECT_EQ(got, 1038u);
}
