/*
 * Covers the wording of a failed UDP bind and the bind itself. The wording is tested through the
 * overload that takes the root flag, so the table gives the same answers whoever runs it. The bind
 * test lets the system choose a port and then asks for that same port again.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "util/udp.hpp"

using namespace vx;

TEST(UdpBind, FailureTextHintsOnlyAtARefusedLowPortWithoutRoot) {
  struct Case {
    std::uint16_t port;
    int err;
    bool as_root;
    const char* text;
  } cases[] = {
      {514, EACCES, false,
       "Failed to bind UDP :514: Permission denied (os error 13) \u2014 ports below 1024 need admin/root."},
      {69, EPERM, false,
       "Failed to bind UDP :69: Operation not permitted (os error 1) \u2014 ports below 1024 need "
       "admin/root."},
      // A port someone else holds: rights would not help.
      {53, EADDRINUSE, false, "Failed to bind UDP :53: Address already in use (os error 98)"},
      {53, EADDRINUSE, true, "Failed to bind UDP :53: Address already in use (os error 98)"},
      // Root was refused for another reason.
      {69, EACCES, true, "Failed to bind UDP :69: Permission denied (os error 13)"},
      {1024, EACCES, false, "Failed to bind UDP :1024: Permission denied (os error 13)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(udp_bind_failure_text(c.port, c.err, c.as_root), c.text) << c.port << " " << c.as_root;
}

TEST(UdpBind, FreePortThenTakenPortFailsWithErrno) {
  auto bound = bind_udp_any(0, 1 << 20);
  ASSERT_TRUE(bound);
  UniqueFd first = std::move(*bound);
  // The fallback of 0 is no port a bound socket can hold, so the next check also catches a failed
  // read.
  std::uint16_t port = local_port(first.get(), 0);
  ASSERT_NE(port, 0);
  auto second = bind_udp_any(port);
  // The first socket must stay open up to here, or the port would be free again.
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, EADDRINUSE);
  EXPECT_EQ(second.error().text, udp_bind_failure_text(port, EADDRINUSE));
  EXPECT_EQ(local_port(-1, 7), 7);
}
