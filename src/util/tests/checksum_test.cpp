/*
 * Checks the 16-bit one's complement Internet checksum on an ICMP echo header, an odd length, a
 * carry and a starting sum.
 */
#include "util/checksum.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vx {

TEST(InetChecksum, AnEchoRequestSumsToZeroOnceItsChecksumIsIn) {
  std::vector<std::uint8_t> echo = {8, 0, 0, 0, 0x12, 0x34, 0, 1};
  std::uint16_t c = inet_checksum(echo.data(), echo.size());
  // 0x0800 + 0x1234 + 0x0001 = 0x1a35, whose complement is 0xe5ca.
  EXPECT_EQ(c, 0xe5ca);
  echo[2] = static_cast<std::uint8_t>(c >> 8);
  echo[3] = static_cast<std::uint8_t>(c);
  EXPECT_EQ(inet_checksum(echo.data(), echo.size()), 0);
}

TEST(InetChecksum, AnOddLastBytePadsWithZeroAndCarriesFold) {
  const std::uint8_t odd[] = {0x01};
  EXPECT_EQ(inet_checksum(odd, 1), 0xfeff);
  const std::uint8_t carry[] = {0xff, 0xff, 0x00, 0x02};  // 0xffff + 2 folds to 0x0002
  EXPECT_EQ(inet_checksum(carry, 4), 0xfffd);
  // 0x0100 + 0xffff = 0x100ff, which folds to 0x0100.
  EXPECT_EQ(inet_checksum(odd, 1, 0xffff), 0xfeff);  // a pseudo-header sum folds in too
}

}  // namespace vx
