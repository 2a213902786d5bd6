#include <gtest/gtest.h>

#include <cerrno>

#include "util/udp.hpp"

using namespace vx;

TEST(UdpBind, FailureTextHintsOnlyBelow1024) {
  struct Case {
    std::uint16_t port;
    int err;
    const char* text;
  } cases[] = {
      {514, EACCES,
       "Failed to bind UDP :514: Permission denied (os error 13) \u2014 ports below 1024 need admin/root."},
      {69, EACCES,
       "Failed to bind UDP :69: Permission denied (os error 13) \u2014 ports below 1024 need admin/root."},
      {1024, EADDRINUSE, "Failed to bind UDP :1024: Address already in use (os error 98)"},
  };
  for (const auto& c : cases) EXPECT_EQ(udp_bind_failure_text(c.port, c.err), c.text) << c.port;
}

TEST(UdpBind, FreePortThenTakenPortFailsWithErrno) {
  auto bound = bind_udp_any(0, 1 << 20);
  ASSERT_TRUE(bound);
  UniqueFd first = std::move(*bound);
  std::uint16_t port = local_port(first.get(), 0);
  ASSERT_NE(port, 0);
  auto second = bind_udp_any(port);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, EADDRINUSE);
  EXPECT_EQ(second.error().text, udp_bind_failure_text(port, EADDRINUSE));
  EXPECT_EQ(local_port(-1, 7), 7);
}
