/*
 * Checks the lookup's string helpers without a network: the referral taken from a WHOIS reply, the
 * encoding of a path segment and the text shown for an RDAP body.
 */
#include <gtest/gtest.h>

#include "util/json.hpp"
#include "whois/whois.hpp"

using namespace vx;

TEST(Referral, FirstLowerCaseReferLine) {
  EXPECT_EQ(whois_referral("% hi\r\nrefer:   whois.reg.test  \r\nrefer: other\n"), "whois.reg.test");
  // The match is by case, so a capital R is no referral.
  EXPECT_EQ(whois_referral("Refer: whois.reg.test\n"), "");
  // A refer line without a value reads the same as none.
  EXPECT_EQ(whois_referral("  refer:\n"), "");
  EXPECT_EQ(whois_referral(""), "");
}

TEST(QueryEncoding, OnlyUnreservedCharactersStay) {
  EXPECT_EQ(encode_path_segment("a b?c/d#e\r\n%"), "a%20b%3Fc%2Fd%23e%0D%0A%25");
  EXPECT_EQ(encode_path_segment("2001:db8::1"), "2001:db8::1");
  // The literal is split because a hex escape takes in every hex digit after it, and the c of cher
  // would join \xBC.
  EXPECT_EQ(encode_path_segment("b\xC3\xBC"
                                "cher.test"),
            "b%C3%BCcher.test");
}

TEST(RdapText, SortedPrettyJsonOrTheBodyAsItIs) {
  EXPECT_EQ(rdap_text(R"({"b":[2,1],"a":{"y":1,"x":null}})"),
            "{\n  \"a\": {\n    \"x\": null,\n    \"y\": 1\n  },\n  \"b\": [\n    2,\n    1\n  ]\n}");
  EXPECT_EQ(rdap_text("<html>oops</html>"), "<html>oops</html>");
  // A reply nested a million deep comes back as it is, without recursing.
  std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  EXPECT_EQ(rdap_text(deep), deep);
  // Nesting of exactly kMaxJsonDepth is still parsed, and the indenting then changes the text.
  std::string fine = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_NE(rdap_text(fine), fine);
  // A member named twice could be read either way: shown as it came.
  std::string twice = R"({"handle":"A","entities":[{"handle":"B","handle":"C"}]})";
  EXPECT_EQ(rdap_text(twice), twice);
}
