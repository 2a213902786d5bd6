#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "util/fd.hpp"
#include "util/https.hpp"

using namespace vx;

namespace {

// A loopback port with nothing listening: bound, never listened on.
std::uint16_t closed_port(UniqueFd& holder) {
  holder = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(holder.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(holder.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 0;
  return ntohs(a.sin_port);
}

}  // namespace

TEST(Https, RefusedBeforeAnyTraffic) {
  Deadline passed(std::chrono::milliseconds(0));
  struct Case {
    std::string url;
    const Deadline* deadline;
    HttpsFailure kind;
  } cases[] = {
      {"http://127.0.0.1/", nullptr, HttpsFailure::NotHttps},
      {"HTTPS://127.0.0.1/", nullptr, HttpsFailure::NotHttps},
      {"file:///etc/passwd", nullptr, HttpsFailure::NotHttps},
      {"https://127.0.0.1/", &passed, HttpsFailure::TimedOut},
      // libcurl refuses an option text this long: the refusal must end the request.
      {"https://127.0.0.1/" + std::string(9000000, 'a'), nullptr, HttpsFailure::Setup},
  };
  for (const auto& c : cases) {
    HttpsRequest r;
    r.url = c.url;
    r.max_bytes = 1024;
    r.deadline = c.deadline;
    auto res = https_get(r);
    ASSERT_FALSE(res.ok()) << c.url.substr(0, 40);
    EXPECT_EQ(https_failure(res.error()), c.kind) << c.url.substr(0, 40) << ": " << res.error().text;
    EXPECT_FALSE(res.error().text.empty());
  }
}

TEST(Https, RefusedConnectionCarriesTheSystemError) {
  UniqueFd holder;
  std::uint16_t port = closed_port(holder);
  ASSERT_NE(port, 0);
  HttpsRequest r;
  r.url = "https://127.0.0.1:" + std::to_string(port) + "/";
  r.max_bytes = 1024;
  Deadline d(std::chrono::seconds(10));
  r.deadline = &d;
  HttpsPhases phases;
  r.phases = &phases;
  auto res = https_get(r);
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(https_failure(res.error()), HttpsFailure::Connect) << res.error().text;
  EXPECT_EQ(res.error().code, ECONNREFUSED);
  // The phases the exchange got through, and none after.
  EXPECT_TRUE(phases.lookup_ms);
  EXPECT_FALSE(phases.connect_ms || phases.tls_ms || phases.first_byte_ms);
}
