#include <gtest/gtest.h>

#include <fstream>

#include "lib/testkit.hpp"
#include "wifi/wifi.hpp"

using namespace vx;

namespace {
std::string fixture(const std::string& name) {
  std::ifstream f(std::string(VX_TEST_SOURCE_DIR) + "/src/wifi/tests/fixtures/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
Json rows(const std::vector<WifiNetwork>& ns) {
  Json out = Json::array();
  for (const auto& n : ns) out.push_back(wifi_network_json(n));
  return out;
}
}  // namespace

TEST(ProfilerReport, NetworksInReportOrder) {
  // CR LF line ends; a joined network listed again among the others; a
  // section closed by the next interface's name.
  EXPECT_EQ(dump_json(rows(parse_profiler_report(fixture("profiler_report.txt")))),
            R"j([{"ssid":"Home Network","bssid":null,"channel":"149 (5GHz, 80MHz)","signal":-61,"security":"WPA2 Personal","band":"5 GHz"},)j"
            R"j({"ssid":"Cafe","bssid":null,"channel":"6 (2GHz, 20MHz)","signal":-80,"security":"None","band":"2.4 GHz"},)j"
            R"j({"ssid":"Home Network","bssid":null,"channel":"149 (5GHz, 80MHz)","signal":null,"security":"","band":"5 GHz"},)j"
            R"j({"ssid":"Lab 6E","bssid":"aa:bb:cc:dd:ee:ff","channel":"37 (6GHz, 160MHz)","signal":null,"security":null,"band":"6 GHz"},)j"
            R"j({"ssid":"Empty Block","bssid":null,"channel":null,"signal":null,"security":null,"band":null},)j"
            R"j({"ssid":"Hidden After Close","bssid":null,"channel":null,"signal":null,"security":null,"band":null}])j");
}

TEST(ProfilerReport, NoSectionNoNetworks) {
  EXPECT_TRUE(parse_profiler_report("Wi-Fi:\n  Interfaces:\n    en0:\n      Status: Off\n").empty());
  EXPECT_TRUE(parse_profiler_report("").empty());
}

TEST(ProfilerReport, LinesAtHeaderDepth) {
  std::string r =
      "  Current Network Information:\n"
      "    Net A:\n"
      "  Channel: 11\n"              // at header depth, no colon end: a field line
      "  en1:\n"                     // ends the section
      "    Net B:\n";
  EXPECT_EQ(dump_json(rows(parse_profiler_report(r))),
            R"j([{"ssid":"Net A","bssid":null,"channel":"11","signal":null,"security":null,"band":"2.4 GHz"}])j");
}

TEST(Band, ChannelTexts) {
  struct {
    const char* channel;
    std::optional<std::string> band;
  } rows[] = {
      {"149 (5GHz, 80MHz)", "5 GHz"}, {"6 (2GHz, 20MHz)", "2.4 GHz"}, {"37 (6GHz, 160MHz)", "6 GHz"},
      {"11", "2.4 GHz"},              {"36", "5 GHz"},                {"15", std::nullopt},
      {"200", std::nullopt},          {"", std::nullopt},             {"1 (2.4)", "2.4 GHz"},
  };
  for (const auto& r : rows) EXPECT_EQ(band_of_channel(r.channel), r.band) << r.channel;
}

TEST(Nl80211Rows, FromScanRecords) {
  struct {
    std::uint32_t freq;
    const char* text;
  } freqs[] = {{2412, "1 (2GHz)"}, {2484, "14 (2GHz)"}, {5745, "149 (5GHz)"}, {6135, "37 (6GHz)"}, {900, ""}};
  for (const auto& f : freqs) EXPECT_EQ(channel_text(f.freq), f.text) << f.freq;

  std::string ssid = std::string("\x00\x04", 2) + "Lab1";
  std::string rsn_psk = std::string("\x30\x14\x01\x00\x00\x0f\xac\x04\x01\x00\x00\x0f\xac\x04\x01\x00\x00\x0f\xac\x02\x00\x00", 22);
  std::string rsn_sae = rsn_psk;
  rsn_sae[19] = 8;
  std::string wpa = std::string("\xdd\x06\x00\x50\xf2\x01\x01\x00", 8);
  EXPECT_EQ(security_of(rsn_psk, 0x11), "WPA2 Personal");
  EXPECT_EQ(security_of(rsn_sae, 0x11), "WPA3 Personal");
  EXPECT_EQ(security_of(wpa, 0x11), "WPA Personal");
  EXPECT_EQ(security_of("", 0x11), "WEP");
  EXPECT_EQ(security_of("", 0x01), "None");
  EXPECT_EQ(security_of(std::string("\x30\x40", 2), 0), "None");  // truncated element

  BssRecord b{{0x02, 0, 0, 0xaa, 0xbb, 0x0c}, 5745, -6100, 0x11, true, ssid + rsn_psk};
  EXPECT_EQ(dump_json(wifi_network_json(network_from_bss(b))),
            R"j({"ssid":"Lab1","bssid":"02:00:00:aa:bb:0c","channel":"149 (5GHz)","signal":-61,"security":"WPA2 Personal","band":"5 GHz"})j");
}

TEST(WifiScan, AnswersOrNamesWhatFailed) {
  // No wireless hardware in CI: either an empty list or the nl80211 failure.
  testkit::Harness h(register_wifi_commands);
  Answer a = h.call("wifi_scan");
  if (a.ok) {
    EXPECT_TRUE(a.value.is_array());
  } else {
    EXPECT_EQ(a.error.rfind("Failed to run nl80211 scan: ", 0), 0u) << a.error;
  }
}
