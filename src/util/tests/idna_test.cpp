// Host names' wire form, as dig sends them.
#include <gtest/gtest.h>

#include <netdb.h>

#include "core/resolve.hpp"
#include "util/idna.hpp"

using namespace vx;

TEST(Idna, WireForms) {
  struct Row {
    const char* typed;
    const char* wire;  // null: refused
  } rows[] = {
      {"bücher.lab.test", "xn--bcher-kva.lab.test"},
      {"BÜCHER.Lab.test.", "xn--bcher-kva.lab.test."},  // mapped to lower case, the root kept
      {"faß.de", "xn--fa-hia.de"},                      // IDNA2008, not IDNA2003's "fass.de"
      {"例え.テスト", "xn--r8jz45g.xn--zckzah"},
      {"_sip._tcp.bücher.test", "_sip._tcp.xn--bcher-kva.test"},
      {"☃.net", "xn--n3h.net"},  // refused by IDNA2008, taken as IDNA2003 takes it
      // ASCII stands as typed: addresses, upper case, escapes, A-labels.
      {"WWW.Example.test", "WWW.Example.test"},
      {"192.0.2.1", "192.0.2.1"},
      {"fe80::1%eth0", "fe80::1%eth0"},
      {"xn--bcher-kva.lab.test", "xn--bcher-kva.lab.test"},
      {"a\\.b.test", "a\\.b.test"},
      {"", ""},
      // No valid international name.
      {"bü b.test", nullptr},
      {"-bü.test", nullptr},
      {"bü%x.test", nullptr},
      {"\xC3.test", nullptr},  // not UTF-8
  };
  for (const auto& r : rows) {
    auto got = idna_wire_name(r.typed);
    if (r.wire) {
      ASSERT_TRUE(got) << r.typed << ": " << got.error().text;
      EXPECT_EQ(*got, r.wire) << r.typed;
    } else {
      ASSERT_FALSE(got) << r.typed << " -> " << *got;
      EXPECT_EQ(got.error().text, "'" + std::string(r.typed) + "' is not a valid international domain name");
    }
  }
  // A label too long once encoded, and a NUL inside.
  EXPECT_FALSE(idna_wire_name(std::string(70, 'x') + "ü.test"));
  EXPECT_FALSE(idna_wire_name(std::string("bü\0x.test", 9)));
  // Megabytes of text are refused, and the error quotes a short prefix of them.
  auto huge = idna_wire_name(std::string(4 << 20, 'x') + "ü");
  ASSERT_FALSE(huge);
  EXPECT_LT(huge.error().text.size(), 300u);
}

// A lookup of a name with no wire form fails at once, in words.
TEST(Idna, LookupOfAnInvalidName) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  Lookup r = resolve_until("test", "bü b.test", "80", hints, std::chrono::steady_clock::now());
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(lookup_error_words(r.rc), "not a valid international domain name");
}
