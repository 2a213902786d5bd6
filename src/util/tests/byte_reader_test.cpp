/*
 * Exercises a cursor that consumes borrowed bytes from the front: integers in either byte order,
 * views, skips and NUL-terminated fields. Fixed-size reads return whether they fitted and fill an
 * output argument, so the tests chain them with && and then check the values and what is left. The
 * last test covers loads at a given offset, which involve no cursor.
 */
#include <gtest/gtest.h>

#include <array>

#include "util/byte_reader.hpp"

using namespace vx;

TEST(ByteReader, ReadsBigEndianFieldsInOrder) {
  const std::uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAA, 0xBB};
  ByteReader r(data, sizeof data);
  std::uint8_t a = 0;
  std::uint16_t b = 0;
  std::uint32_t c = 0;
  std::array<std::uint8_t, 2> tail{};
  // The widths cover the whole array, 1 + 2 + 4 + 2 = 9 bytes, so nothing may be left below.
  ASSERT_TRUE(r.u8(a) && r.u16(b) && r.u32(c) && r.bytes(tail.data(), 2));
  EXPECT_EQ(a, 0x01);
  EXPECT_EQ(b, 0x0203);
  EXPECT_EQ(c, 0x04050607u);
  EXPECT_EQ(tail, (std::array<std::uint8_t, 2>{0xAA, 0xBB}));
  EXPECT_EQ(r.left(), 0u);
}

TEST(ByteReader, LittleEndianCountsAndBorrowedViews) {
  const std::uint8_t data[] = {0x02, 0x01, 0xAA, 0xBB, 0xCC};
  ByteReader r(data, sizeof data);
  std::uint16_t count = 0;
  ByteView body;
  ASSERT_TRUE(r.u16le(count) && r.view(2, body));
  // Low byte first: 0x02, 0x01 is 0x0102, where a big-endian read would give 0x0201.
  EXPECT_EQ(count, 0x0102);
  // The view points into the caller's array, past the two count bytes, so that array must outlive
  // it.
  EXPECT_EQ(body.data(), data + 2);
  EXPECT_EQ(body.size(), 2u);
  EXPECT_FALSE(r.view(2, body));
  EXPECT_EQ(body.data(), data + 2);  // untouched by the failed read
  EXPECT_EQ(r.left(), 1u);
}

// Every read one byte short fails, leaves its output alone and consumes
// nothing, so the next read still sees the same bytes.
TEST(ByteReader, ShortDataFailsWithoutMoving) {
  const std::uint8_t data[] = {0x12, 0x34, 0x56};
  std::uint16_t v16 = 7;
  std::uint32_t v32 = 7;
  std::uint8_t out[4] = {9, 9, 9, 9};
  ByteReader r(data, sizeof data);
  EXPECT_FALSE(r.u32(v32));
  EXPECT_EQ(v32, 7u);
  EXPECT_FALSE(r.bytes(out, 4));
  EXPECT_EQ(out[0], 9);
  EXPECT_FALSE(r.skip(4));
  EXPECT_EQ(r.left(), 3u);
  // Leaves one byte: the two-byte read below is one short, and the one-byte read after it must
  // still find 0x56.
  ASSERT_TRUE(r.skip(2));
  EXPECT_FALSE(r.u16(v16));
  EXPECT_EQ(v16, 7);
  std::uint8_t v8 = 0;
  ASSERT_TRUE(r.u8(v8));
  EXPECT_EQ(v8, 0x56);
  EXPECT_FALSE(r.u8(v8));
  ByteReader empty(nullptr, 0);
  EXPECT_FALSE(empty.u8(v8));
  EXPECT_EQ(empty.rest(), "");
}

TEST(ByteReader, NulTerminatedFieldsAndRest) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs; a string built from the plain literal would end at
  // "name".
  const std::string fields = "name\0mode\0tail"s;
  ByteReader r(fields);
  bool found = false;
  EXPECT_EQ(r.until_nul(found), "name");
  EXPECT_TRUE(found);
  EXPECT_EQ(r.until_nul(found), "mode");
  EXPECT_EQ(r.until_nul(found), "tail");
  // The last field ran into the end of the data: its bytes are still returned, and only the flag
  // tells it from a terminated one.
  EXPECT_FALSE(found);
  EXPECT_EQ(r.left(), 0u);
  const std::string two = "ab\0cd"s;
  ByteReader s(two);
  s.until_nul(found);
  EXPECT_EQ(s.rest(), "cd");
}

TEST(ByteReader, LoadsAtAPosition) {
  using namespace std::string_literals;
  std::string b = "\x00\x01\x80\xff\x12\x34"s;
  // Both bytes are above 0x7f, so widening them as signed chars would spread sign bits over the
  // result.
  EXPECT_EQ(load_be16(b, 2), 0x80ff);
  EXPECT_EQ(load_be32(b, 2), 0x80ff1234u);
}
