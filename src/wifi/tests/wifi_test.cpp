/*
 * Checks the way from nl80211 scan records to the JSON rows that wifi_scan answers with.
 * Hand-built information elements and frequencies go to the text helpers one by one; whole
 * messages, kept as hex text, go through parse_scan_message, network_from_bss and
 * wifi_network_json and are compared as finished rows. Damaged messages must give no record. The
 * last two tests run the scan itself where it cannot work, with no radio and with no free
 * descriptor, and expect an error in words.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "testkit/testkit.hpp"
#include "wifi/network_json.hpp"
#include "wifi/wifi.hpp"

using namespace vx;

namespace {
// A file that cannot be opened reads as an empty string, so a missing fixture fails later, when
// the caller parses what it got.
std::string fixture(const std::string& name) {
  std::ifstream f(testkit::source_path("src/wifi/tests/fixtures/" + name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
}  // namespace

TEST(Band, ChannelTexts) {
  // A bare number has to be placed by its value: 11 is a 2.4 GHz channel and 36 a 5 GHz one, while
  // 15 and 200 belong to no band. Numbers repeat between bands, so the text in brackets decides
  // where there is one, as for 37 in the 6 GHz row.
  struct {
    const char* channel;
    std::optional<std::string> band;
  } rows[] = {
      {"149 (5GHz, 80MHz)", "5 GHz"},
      {"6 (2GHz, 20MHz)", "2.4 GHz"},
      {"37 (6GHz, 160MHz)", "6 GHz"},
      {"11", "2.4 GHz"},
      {"36", "5 GHz"},
      {"15", std::nullopt},
      {"200", std::nullopt},
      {"", std::nullopt},
      {"1 (2.4)", "2.4 GHz"},
  };
  for (const auto& r : rows) EXPECT_EQ(band_of_channel(r.channel), r.band) << r.channel;
}

TEST(Nl80211Rows, FromScanRecords) {
  // Channels are 5 MHz apart from a base for each band: (2412 - 2407) / 5 = 1, (5745 - 5000) / 5 =
  // 149 and (6135 - 5950) / 5 = 37. 2484 is outside that spacing and is channel 14 by definition;
  // 900 is in no band and gives an empty text.
  struct {
    std::uint32_t freq;
    const char* text;
  } freqs[] = {{2412, "1 (2GHz)"}, {2484, "14 (2GHz)"}, {5745, "149 (5GHz)"}, {6135, "37 (6GHz)"}, {900, ""}};
  for (const auto& f : freqs) EXPECT_EQ(channel_text(f.freq), f.text) << f.freq;

  // The element starts with a zero byte, so the length is passed along; without it the string
  // would end before its first byte. The second byte, 4, is the length of "Lab1".
  std::string ssid = std::string("\x00\x04", 2) + "Lab1";
  std::string rsn_psk = std::string(
      "\x30\x14\x01\x00\x00\x0f\xac\x04\x01\x00\x00\x0f\xac\x04\x01\x00\x00\x0f\xac\x02\x00\x00", 22);
  std::string rsn_sae = rsn_psk;
  // The two RSN elements differ in this byte alone, 2 against 8, and that has to be enough to turn
  // the answer from WPA2 into WPA3.
  rsn_sae[19] = 8;
  std::string wpa = std::string("\xdd\x06\x00\x50\xf2\x01\x01\x00", 8);
  EXPECT_EQ(security_of(rsn_psk, 0x11), "WPA2 Personal");
  EXPECT_EQ(security_of(rsn_sae, 0x11), "WPA3 Personal");
  EXPECT_EQ(security_of(wpa, 0x11), "WPA Personal");
  // With no security element the capability field decides: 0x11 has the privacy bit 0x10 set,
  // which leaves WEP, and 0x01 does not, which means an open network.
  EXPECT_EQ(security_of("", 0x11), "WEP");
  EXPECT_EQ(security_of("", 0x01), "None");
  EXPECT_EQ(security_of(std::string("\x30\x40", 2), 0), "None");  // truncated element

  // The signal is in hundredths of a dBm, so -6100 becomes -61. The elements hold no HT operation,
  // so the row is expected to show the legacy width of 20 MHz and not to leave the width out.
  BssRecord b{{0x02, 0, 0, 0xaa, 0xbb, 0x0c}, 5745, -6100, 0x11, true, ssid + rsn_psk};
  EXPECT_EQ(
      dump_json(wifi_network_json(network_from_bss(b))),
      R"j({"ssid":"Lab1","bssid":"02:00:00:aa:bb:0c","channel":"149 (5GHz, 20MHz)","signal":-61,"security":"WPA2 Personal","band":"5 GHz"})j");
}

TEST(Nl80211Rows, ChannelWidthFromOperationElements) {
  // Length 0x16 is 22: the channel byte, the info byte and 20 zero bytes. The channel byte stays
  // 36 even in the 2.4 GHz rows; the band of a row comes from its `freq`.
  auto ht = [](unsigned info) {
    return std::string("\x3d\x16", 2) + char(36) + char(info) + std::string(20, '\0');
  };
  // The length of 5 covers the width, the two centre channels and two closing bytes.
  auto vht = [](unsigned w, unsigned c0, unsigned c1) {
    return std::string("\xc0\x05", 2) + char(w) + char(c0) + char(c1) + std::string("\xfc\xff", 2);
  };
  // The optional VHT information puts three more bytes before the 6 GHz part, so a parser using a
  // fixed offset would read the wrong control byte. The body is 11 bytes without it and 14 with
  // it; the element length is one more, because it counts the extension number 36 as well.
  auto he6 = [](unsigned control, unsigned c0, unsigned c1, bool vht_info) {
    std::string params = vht_info ? std::string("\x00\x40\x02", 3) : std::string("\x00\x00\x02", 3);
    std::string body = params + std::string("\x01\xfc\xff", 3) +
                       (vht_info ? std::string("\x00\x00\x00", 3) : "") + char(37) + char(control) +
                       char(c0) + char(c1) + char(6);
    return std::string("\xff") + char(body.size() + 1) + char(36) + body;
  };
  // In the HT info byte the low two bits give the side of the secondary channel and 4 permits more
  // than 20 MHz. 0x05 (4 + 1) and 0x07 (4 + 3) therefore give 40, while 0x01 lacks the 4 and stays
  // at 20. For VHT width 1 the distance between the centres decides: 50 - 42 = 8 means one 160 MHz
  // block, 155 - 42 = 113 means two separate 80 MHz blocks.
  struct {
    std::string ies;
    std::uint32_t freq;
    std::optional<std::string> width;
  } rows[] = {
      {"", 5180, std::nullopt},
      {std::string("\x00\x01x", 3), 2412, "20"},  // no HT: legacy
      {ht(0x00), 2437, "20"},
      {ht(0x05), 2437, "40"},  // secondary above, any width
      {ht(0x07), 5180, "40"},  // secondary below
      {ht(0x01), 5180, "20"},  // offset but 20 MHz only
      {ht(0x05) + vht(1, 42, 0), 5180, "80"},
      {ht(0x05) + vht(1, 42, 50), 5180, "160"},  // CCFS1 8 apart
      {ht(0x05) + vht(1, 42, 155), 5180, "80+80"},
      {ht(0x05) + vht(2, 50, 0), 5180, "160"},  // old-style 160
      {ht(0x05) + vht(0, 0, 0), 5745, "40"},    // VHT leaves it to HT
      {ht(0x05) + vht(1, 42, 0), 2437, "40"},   // VHT on 2.4 GHz ignored
      {he6(2, 39, 0, false), 6135, "80"},
      {he6(3, 39, 47, true), 6135, "160"},  // after the VHT information
      {he6(0, 37, 0, false), 6135, "20"},
      {std::string("\x3d\x01\x24", 3), 2437, "20"},  // truncated HT element
  };
  for (const auto& r : rows)
    EXPECT_EQ(channel_width_of(r.ies, r.freq), r.width) << r.freq << " " << r.ies.size();
}

namespace {
// Reads two digits at a time up to the first line break, so "a45e\n" gives the bytes 0xa4 and
// 0x5e. A single digit left at the end is dropped.
std::vector<std::uint8_t> message(const std::string& name) {
  std::string hex = fixture("nl80211/" + name + ".hex");
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}
}  // namespace

// NEW_SCAN_RESULTS messages in the kernel's layout (netlink and generic
// netlink headers, the BSS nested in NL80211_ATTR_BSS).
TEST(Nl80211Rows, ScanMessages) {
  struct {
    const char* file;
    const char* row;
  } rows[] = {
      {"joined_5ghz_vht80",
       R"j({"ssid":"Office","bssid":"a4:5e:60:12:34:56","channel":"36 (5GHz, 80MHz)","signal":-55,"security":"WPA2 Personal","band":"5 GHz"})j"},
      {"open_2ghz_ht20",
       R"j({"ssid":"Cafe","bssid":"02:11:22:33:44:55","channel":"6 (2GHz, 20MHz)","signal":-72,"security":"None","band":"2.4 GHz"})j"},
      {"sae_6ghz_he160_beacon",
       R"j({"ssid":"Lab 6E","bssid":"0e:aa:bb:cc:dd:ee","channel":"37 (6GHz, 160MHz)","signal":-67,"security":"WPA3 Personal","band":"6 GHz"})j"},
      {"psk_5ghz_ht40",
       R"j({"ssid":"Upstairs","bssid":"02:00:00:00:01:49","channel":"149 (5GHz, 40MHz)","signal":-81,"security":"WPA2 Personal","band":"5 GHz"})j"},
  };
  for (const auto& r : rows) {
    auto m = message(r.file);
    auto b = parse_scan_message(m.data(), m.size());
    ASSERT_TRUE(b) << r.file;
    EXPECT_EQ(dump_json(wifi_network_json(network_from_bss(*b))), r.row);
    // Just one of the fixtures is a joined network, so the flag is checked in both directions.
    EXPECT_EQ(b->associated, std::string(r.file) == "joined_5ghz_vht80");
  }

  auto m = message("joined_5ghz_vht80");
  auto cut = m;
  cut.resize(m.size() - 10);  // the header claims more than there is
  EXPECT_FALSE(parse_scan_message(cut.data(), cut.size()));
  // A netlink header alone takes 16 bytes, so 12 must be refused before its fields are read.
  EXPECT_FALSE(parse_scan_message(m.data(), 12));
  // A length of 9 leaves five bytes for a six-byte address. The search starts at 20, past the
  // netlink and generic netlink headers (16 + 4). If the pattern were not found, the message would
  // stay whole, parse, and fail the expectation below.
  auto short_bssid = m;
  // The first BSS attribute is the BSSID (length 10 with its header): claim 9.
  for (std::size_t i = 20; i + 4 < short_bssid.size(); i += 1)
    if (short_bssid[i] == 10 && short_bssid[i + 1] == 0 && short_bssid[i + 2] == 1 &&
        short_bssid[i + 3] == 0) {
      short_bssid[i] = 9;
      break;
    }
  EXPECT_FALSE(parse_scan_message(short_bssid.data(), short_bssid.size()));
}

// This machine's kernel has no wireless driver (or no wireless interface):
// the answer says so in words, unlike a scan that found no network.
TEST(WifiScan, NoWirelessAdapterIsSaidInWords) {
  std::error_code ec;
  bool radios = std::filesystem::exists("/sys/class/ieee80211", ec) &&
                !std::filesystem::is_empty("/sys/class/ieee80211", ec);
  if (radios) GTEST_SKIP() << "this machine has a Wi-Fi radio";
  testkit::Harness h(register_wifi_commands);
  Answer a = h.call("wifi_scan");
  ASSERT_FALSE(a.ok) << a.value;
  // Spelled out here and not taken from kNoWifiAdapter, so a change to the constant's text is
  // noticed.
  EXPECT_EQ(a.error, "No Wi-Fi adapter found");
}

// Netlink itself failing is the scan's error, not an empty list: with no
// descriptor left the generic netlink socket cannot be opened.
TEST(WifiScan, NetlinkFailureIsAnError) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime opens a pipe to check memory while the type
  // checks run; with no descriptor left it reports a fault that is not one.
  GTEST_SKIP() << "runs in the build without sanitizers";
#endif
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // At most 256 descriptors keeps the loop below short. The hard limit stays as it was, so the
  // soft one can be put back without privileges.
  low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  // Copies descriptor 0 until the kernel refuses. errno is saved right after the loop because the
  // calls that follow may change it.
  for (int fd; (fd = ::dup(0)) >= 0;) held.push_back(fd);
  int dup_errno = errno;
  auto scanned = nl80211_scan(std::chrono::milliseconds(0));
  // The descriptors and the limit are given back before the results are checked: a failing ASSERT
  // returns, and the rest of the process needs descriptors again.
  for (int fd : held) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  // Proves that the limit ended the loop. With standard input closed, dup would fail at once with
  // EBADF and the scan would not have run short of descriptors.
  ASSERT_EQ(dup_errno, EMFILE);
  ASSERT_FALSE(scanned);
  const std::string prefix = "Failed to run nl80211 scan: could not open a generic netlink socket: ";
  // rfind from position 0 can match only at the start. The size check after it makes sure that a
  // reason follows the prefix.
  EXPECT_EQ(scanned.error().text.rfind(prefix, 0), 0u) << scanned.error().text;
  EXPECT_GT(scanned.error().text.size(), prefix.size()) << scanned.error().text;
}
