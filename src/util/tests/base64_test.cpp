/*
 * Holds base64 encoding and decoding to each other and to fixed rows. The first test round-trips
 * prefixes of a string with each byte value once, which a fault shared by both directions could
 * still pass. The table therefore pins literal text to literal bytes, and lists the inputs that
 * must yield no value at all.
 */
#include <gtest/gtest.h>

#include <optional>

#include "util/base64.hpp"

using namespace vx;

TEST(Base64, DecodesWhatItEncodes) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 47u, 48u, 49u, 256u}) {
    auto text = base64_encode(all.substr(0, n));
    // Four characters per started group of three bytes: 47 and 48 bytes both give 64, 49 gives 68.
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    auto back = base64_decode(text);
    ASSERT_TRUE(back) << n;
    EXPECT_EQ(*back, all.substr(0, n));
  }
}

TEST(Base64, DecodeTable) {
  struct {
    std::string text;
    std::optional<std::string> bytes;
  } rows[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"+/+/", "\xfb\xff\xbf"},
      // White space of wrapped key files, anywhere.
      {"TW\nFu\r\n", "Man"},
      {" TWFu\tTQ==\n", "ManM"},
      // Outside the alphabet.
      {"TW*u", std::nullopt},
      {"TWF-", std::nullopt},
      {"TWFu-----END", std::nullopt},
      {"TW_u", std::nullopt},
      {"TWFu\v", std::nullopt},
      {std::string("TW\0u", 4), std::nullopt},
      // Padding only at the end, never more than two, groups whole.
      {"TQ==TWFu", std::nullopt},
      {"T===", std::nullopt},
      {"====", std::nullopt},
      {"TQ=", std::nullopt},
      {"TQ", std::nullopt},
      {"TWFuT", std::nullopt},
  };
  for (const auto& r : rows) {
    auto got = base64_decode(r.text);
    // Asks whether a value is expected, not whether it is empty: the first row expects a
    // successful decode to an empty string.
    if (!r.bytes) {
      EXPECT_FALSE(got) << r.text;
      continue;
    }
    ASSERT_TRUE(got) << r.text;
    EXPECT_EQ(*got, *r.bytes) << r.text;
  }
}
