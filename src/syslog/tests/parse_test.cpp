/*
 * Tests the parser mostly through its JSON payload, so that parsing and conversion are checked
 * together. A table covers both syslog layouts, the plain-text fallback and the limits of the
 * priority. Two further tests fix the key order with the looked-up names, and the clean-up of line
 * ends and invalid bytes.
 */
#include <gtest/gtest.h>

#include "syslog/message_json.hpp"
#include "syslog/parse.hpp"

using namespace vx;

namespace {
// Lets a table row expect an explicit JSON null, which is how an absent field is written.
const Json null = nullptr;
}

TEST(SyslogParse, Table) {
  struct Case {
    std::string in;
    // Json holds a number, a string or null alike, so a row can state either a value or its
    // absence.
    Json facility, severity, timestamp, host;
    std::string message;
  };
  // The priorities split by eight: 34 is 4 * 8 + 2 and 165 is 20 * 8 + 5. 191 is the highest
  // accepted, and 192 stays in the message as text.
  const std::vector<Case> cases = {
      {"<13>Oct 11 22:14:15 sw1 su: 'su root' failed", 1, 5, "Oct 11 22:14:15", "sw1",
       "su: 'su root' failed"},
      {"<13>Oct  5 22:14:15 sw1 boot done", 1, 5, "Oct 5 22:14:15", "sw1", "boot done"},
      {"<34>1 2003-10-11T22:14:15.003Z sw1 su - ID47 - 'su root' failed", 4, 2, "2003-10-11T22:14:15.003Z",
       "sw1", "su: 'su root' failed"},
      {"<165>1 - - - - - [exampleSDID@32473 iut=\"3\"] link up", 20, 5, null, null, "link up"},
      // Only the structured data goes; brackets in the text stay.
      {"<165>1 - r1 - - - [x@1 a=\"b\"] link [Gi0/1] down", 20, 5, null, "r1", "link [Gi0/1] down"},
      {"<165>1 - r1 app - - [a@1 v=\"x]y\\\"z\"][b@2] text ] end", 20, 5, null, "r1", "app: text ] end"},
      // An unterminated element is left as it is.
      {"<165>1 - r1 - - - [a@1 v=\"x\" broken", 20, 5, null, "r1", "[a@1 v=\"x\" broken"},
      {"<165>1 - - - - - -", 20, 5, null, null, ""},
      {"<165>1 - - - - -", 20, 5, null, null, "1 - - - - -"},
      {"<0>x", 0, 0, null, null, "x"},
      {"<191>x", 23, 7, null, null, "x"},
      {"<192>x", null, null, null, null, "<192>x"},
      {"<>x", null, null, null, null, "<>x"},
      {"<1a>x", null, null, null, null, "<1a>x"},
      {"<1234>x", null, null, null, null, "<1234>x"},
      {"<013>test", 1, 5, null, null, "test"},
      {"hello\r\n", null, null, null, null, "hello"},
      {"<13>oct 11 22:14:15 sw1 msg", 1, 5, null, null, "oct 11 22:14:15 sw1 msg"},
      {"<13>Oct 11 22:14 sw1 msg", 1, 5, null, null, "Oct 11 22:14 sw1 msg"},
      {"<13>Oct 11 22:14:15", 1, 5, null, null, "Oct 11 22:14:15"},
      {"<13>Oct 11 22:14:15 sw1", 1, 5, "Oct 11 22:14:15", "sw1", ""},
      {"<13>Oct 11 22:14:15  x y", 1, 5, "Oct 11 22:14:15", "", "x y"},
      {"Oct 11 22:14:15 sw1 no pri", null, null, "Oct 11 22:14:15", "sw1", "no pri"},
      // A version that is not all digits is not RFC 5424.
      {"<13>1a - - - - - m", 1, 5, null, null, "1a - - - - - m"},
  };
  for (const auto& c : cases) {
    // Adds the input to a failure report, since all rows share the same checks.
    SCOPED_TRACE(c.in);
    Json j = syslog_message_json(parse_syslog_datagram(c.in));
    EXPECT_EQ(j["facility"], c.facility);
    EXPECT_EQ(j["severity"], c.severity);
    EXPECT_EQ(j["timestamp"], c.timestamp);
    EXPECT_EQ(j["host"], c.host);
    EXPECT_EQ(j["message"], c.message);
  }
}

TEST(SyslogParse, PayloadShape) {
  Json j = syslog_message_json(parse_syslog_datagram("<13>Oct 11 22:14:15 sw1 up"));
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"facility", "facilityName", "severity", "severityName",
                                            "timestamp", "host", "message", "raw"}));
  EXPECT_EQ(j["facilityName"], "user");
  EXPECT_EQ(j["severityName"], "notice");
  // raw keeps the priority prefix that message loses.
  EXPECT_EQ(j["raw"], "<13>Oct 11 22:14:15 sw1 up");
}

TEST(SyslogParse, CleanUpOfBytes) {
  // The length is given because the literal contains zero bytes, at which a plain C string would
  // end. All five trailing bytes must go, whatever their mix.
  auto m = parse_syslog_datagram(std::string("hello\r\n\0\n\0", 10));
  EXPECT_EQ(m.raw, "hello");
  EXPECT_EQ(m.message, "hello");
  EXPECT_FALSE(m.facility);

  m = parse_syslog_datagram("<14>bad \xff\xfe bytes");
  // Each invalid byte becomes one replacement character of its own, EF BF BD in UTF-8.
  EXPECT_EQ(m.message, "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");

  m = parse_syslog_datagram("");
  EXPECT_EQ(m.raw, "");
  EXPECT_EQ(m.message, "");
}
