/*
 * Feeds captured-style text from macOS tools to the parsers and checks which fields they fill. The
 * ifconfig and netstat parsers write into a LinkFacts passed in, while the airport parser returns
 * a fresh value. Text that does not fit leaves its field empty instead of raising an error. The
 * frequency-to-channel conversion used on Linux is checked at the end.
 */
#include <gtest/gtest.h>

#include "health/link_facts.hpp"
#include "platform/linux_link.hpp"

using namespace vx::health;

namespace {
// The carriage return after the noise value and the neighbour's own Channel line are deliberate
// traps: the first must not spoil the number, the second must not replace channel 36.
const char* kAirport =
    "Wi-Fi:\n"
    "\n"
    "      Interfaces:\n"
    "        en0:\n"
    "          Card Type: Wi-Fi  (0x14E4, 0x4387)\n"
    "          Current Network Information:\n"
    "            Office-WiFi:\n"
    "              PHY Mode: 802.11ax\n"
    "              Channel: 36 (5GHz, 80MHz)\n"
    "              Signal / Noise: -45 dBm / -92 dBm\r\n"
    "              Transmit Rate: 866\n"
    "          Other Local Wi-Fi Networks:\n"
    "            Neighbour:\n"
    "              Channel: 11 (2GHz, 20MHz)\n";
}  // namespace

TEST(AirportReport, ReadsCurrentNetworkAndStopsAtSiblingHeading) {
  auto w = parse_airport_report(kAirport);
  EXPECT_EQ(w.ssid, "Office-WiFi");
  EXPECT_EQ(w.phy, "802.11ax");
  EXPECT_EQ(w.channel, "36 (5GHz, 80MHz)");
  EXPECT_EQ(w.rssi, -45);
  EXPECT_EQ(w.noise, -92);
  EXPECT_EQ(w.rate, 866.0);
  EXPECT_FALSE(w.signal_pct);
  EXPECT_FALSE(w.rssi_estimated);
}

// Without the current-network heading there is no SSID. The rows show that the signal line needs
// exactly two parts, and that the rate may have a fraction.
TEST(AirportReport, Edges) {
  EXPECT_FALSE(parse_airport_report("Wi-Fi:\n  Interfaces:\n    en0:\n      Status: Off\n").ssid);
  const std::string head = "          Current Network Information:\n            Net:\n";
  struct {
    std::string body;
    std::optional<std::int32_t> rssi;
    std::optional<double> rate;
  } rows[] = {
      {"              Signal / Noise: -45 dBm\n", std::nullopt, std::nullopt},
      {"              Signal / Noise: -45 dBm / -92 dBm / 3\n", std::nullopt, std::nullopt},
      {"              Transmit Rate: 866.5\n", std::nullopt, 866.5},
      {"              Transmit Rate: fast\n", std::nullopt, std::nullopt},
      {"              Signal / Noise: weak dBm / -92 dBm\n", std::nullopt, std::nullopt},
  };
  for (const auto& r : rows) {
    auto w = parse_airport_report(head + r.body);
    EXPECT_EQ(w.rssi, r.rssi) << r.body;
    EXPECT_EQ(w.rate, r.rate) << r.body;
  }
  // The two halves are parsed separately, so an unreadable signal does not cost the noise value.
  auto w = parse_airport_report(head + "              Signal / Noise: weak dBm / -92 dBm\n");
  EXPECT_EQ(w.noise, -92);
  // A later heading inside the section replaces the SSID; a second section wins.
  w = parse_airport_report(head + "              Security:\n");
  EXPECT_EQ(w.ssid, "Security");
  w = parse_airport_report(kAirport +
                           std::string("          Current Network Information:\n            Home:\n"));
  EXPECT_EQ(w.ssid, "Home");
}

// Text in parentheses wins over the word before it, and the part in angle brackets becomes the
// duplex. When the parenthesis is not closed, the whole text is kept as the speed.
TEST(IfconfigMedia, Table) {
  struct {
    const char* line;
    std::optional<std::string> speed, duplex;
  } rows[] = {
      {"\tmedia: autoselect (1000baseT <full-duplex>)", "1000baseT", "full-duplex"},
      {"\tmedia: autoselect", "autoselect", std::nullopt},
      {"\tmedia: autoselect (none)", "none", std::nullopt},
      {"\tmedia: autoselect (1000baseT <full-duplex", "autoselect (1000baseT <full-duplex", std::nullopt},
      {"\tmedia: autoselect (1000baseT <full-duplex,flow-control>)", "1000baseT", "full-duplex,flow-control"},
  };
  for (const auto& r : rows) {
    LinkFacts f;
    parse_ifconfig_media(r.line, f);
    EXPECT_EQ(f.speed, r.speed) << r.line;
    EXPECT_EQ(f.duplex, r.duplex) << r.line;
  }
  LinkFacts f;
  // With two status lines the later one counts.
  parse_ifconfig_media("en0: flags=8863<UP>\n\tstatus: inactive\n\tstatus: active\n", f);
  EXPECT_EQ(f.status, "active");
}

// Only the first link line is taken, so the nines on the second must not show up. A line one
// column short sets none of the counters.
TEST(NetstatCounters, LinkLine) {
  LinkFacts f;
  parse_netstat_counters(
      "Name  Mtu   Network       Address            Ipkts Ierrs    Opkts Oerrs  Coll\n"
      "en0   1500  <Link#11>   a4:5e:60:12:34:56     5120     0     4096     3     0\n"
      "en0   1500  <Link#11>   a4:5e:60:12:34:56     1     9     9     9     9\n",
      f);
  EXPECT_EQ(f.input_errors, 0u);
  EXPECT_EQ(f.output_errors, 3u);
  EXPECT_EQ(f.collisions, 0u);
  LinkFacts short_line;
  parse_netstat_counters("en0 1500 <Link#11> a4:5e:60:12:34:56 5120 0 4096 3\n", short_line);
  EXPECT_FALSE(short_line.input_errors || short_line.output_errors || short_line.collisions);
}

// Channels count in 5 MHz steps from a base for each band: (5180 - 5000) / 5 = 36, (2437 - 2407) /
// 5 = 6 and (5975 - 5950) / 5 = 5. 2484 is the exception, channel 14, and a width of 0 is left
// out.
TEST(ChannelText, Bands) {
  EXPECT_EQ(vx::platform::channel_text(5180, 80), "36 (5GHz, 80MHz)");
  EXPECT_EQ(vx::platform::channel_text(2437, 20), "6 (2GHz, 20MHz)");
  EXPECT_EQ(vx::platform::channel_text(2484, 0), "14 (2GHz)");
  EXPECT_EQ(vx::platform::channel_text(5975, 160), "5 (6GHz, 160MHz)");
  EXPECT_FALSE(vx::platform::channel_text(900, 20));
}
