/*
 * Checks which argument lists the reachability command turns down or answers without a probe, and
 * that a refused connect on loopback ends at once.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "testkit/testkit.hpp"
#include "util/fd.hpp"
#include "vcheck/reachability.hpp"

using namespace vx;

namespace vx {
// Declared by hand, so the parameter type must match the definition in vcheck.cpp or the test does
// not link.
void register_vcheck_commands(Catalogue& c);
}

namespace {
// The records are identical and well formed, so an error comes from their count or from the one
// field a test then spoils.
Json targets(std::size_t n) {
  Json t = Json::array();
  for (std::size_t i = 0; i < n; ++i)
    t.push_back({{"id", "t"}, {"label", "T"}, {"host", "h"}, {"port", 1}, {"proto", "tcp"}});
  return t;
}
}  // namespace

TEST(Reachability, LimitsAndArgumentsBeforeAnyProbe) {
  testkit::Harness h(register_vcheck_commands);
  auto a = h.call_json("vc_reachability", {{"targets", targets(65)}});
  EXPECT_EQ(a.error, "Too many targets (65). Limit to 64.");
  a = h.call_json("vc_reachability", {{"targets", Json::array()}});
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.value, Json::array());
  auto bad = targets(1);
  // One u16 reaches 65535 at most, so 70000 has to fail as an argument.
  bad[0]["port"] = 70000;
  a = h.call_json("vc_reachability", {{"targets", bad}});
  EXPECT_EQ(a.error.rfind("invalid args `targets` for command `vc_reachability`: ", 0), 0u) << a.error;
  bad[0]["port"] = 1;
  bad[0].erase("proto");
  a = h.call_json("vc_reachability", {{"targets", bad}});
  EXPECT_NE(a.error.find("proto"), std::string::npos) << a.error;
}

TEST(Reachability, RefusalEndsTheProbeWithoutWaitingForTheDeadline) {
  // A bound port nobody listens on: loopback answers with a reset.
  UniqueFd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The port stays 0, which lets the kernel pick a free one; getsockname reads it back below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(::getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &len), 0);
  // A deadline that never comes within the test: only the refusal can end it.
  auto t = vcheck::connect_time_ms("127.0.0.1", ntohs(a.sin_port), std::chrono::hours(1));
  // A refusal is a result without a time, not an error.
  ASSERT_TRUE(t) << t.error().text;
  EXPECT_EQ(*t, std::nullopt);
}
