// The joined Wi-Fi network from nl80211: interface (SSID, frequency,
// width), station (signal, transmit rate and mode) and survey (noise).
#include "platform/linux_link.hpp"

#include <linux/nl80211.h>
#include <net/if.h>
#include <netlink/genl/genl.h>

#include "platform/nl80211.hpp"

namespace vx::platform {
namespace {

// Turns an nl80211 channel width code into MHz. The split 80+80 form counts as 160, and a code not
// listed gives 0, which channel_text takes as "leave the width out".
std::uint32_t width_mhz(std::uint32_t w) {
  switch (w) {
    case NL80211_CHAN_WIDTH_20_NOHT:
    case NL80211_CHAN_WIDTH_20:
      return 20;
    case NL80211_CHAN_WIDTH_40:
      return 40;
    case NL80211_CHAN_WIDTH_80:
      return 80;
    case NL80211_CHAN_WIDTH_80P80:
    case NL80211_CHAN_WIDTH_160:
      return 160;
    case NL80211_CHAN_WIDTH_320:
      return 320;
    default:
      return 0;
  }
}

// Fills the rate and mode from a station's nested transmit-rate attribute. If the nest does not
// parse, both fields keep what they had.
void read_rate(nlattr* rate_attr, WifiLink& w) {
  nlattr* r[NL80211_RATE_INFO_MAX + 1] = {};
  if (nla_parse_nested(r, NL80211_RATE_INFO_MAX, rate_attr, nullptr) != 0) return;
  // Both attributes count in units of 100 kbit/s, so 8667 becomes 866.7 Mbps. The 32-bit one goes
  // first because 16 bits end at 6553.5 Mbps.
  if (r[NL80211_RATE_INFO_BITRATE32])
    w.rate_mbps = nla_get_u32(r[NL80211_RATE_INFO_BITRATE32]) / 10.0;
  else if (r[NL80211_RATE_INFO_BITRATE])
    w.rate_mbps = nla_get_u16(r[NL80211_RATE_INFO_BITRATE]) / 10.0;
  // Tested from the newest mode to the oldest, and the first index present names the mode. With
  // none of them, phy stays as it was.
  if (r[NL80211_RATE_INFO_EHT_MCS])
    w.phy = "802.11be";
  else if (r[NL80211_RATE_INFO_HE_MCS])
    w.phy = "802.11ax";
  else if (r[NL80211_RATE_INFO_VHT_MCS])
    w.phy = "802.11ac";
  else if (r[NL80211_RATE_INFO_MCS])
    w.phy = "802.11n";
}

}  // namespace

// Builds the channel label from a centre frequency in MHz: 5180 with width 80 gives (5180 - 5000)
// / 5 = 36, so "36 (5GHz, 80MHz)". A frequency outside the listed bands gives nullopt.
std::optional<std::string> channel_text(std::uint32_t f, std::uint32_t width) {
  int ch = 0;
  const char* band = nullptr;
  // Channel 14 lies off the 5 MHz grid: the formula below would make it (2484 - 2407) / 5 = 15.
  if (f == 2484)
    ch = 14, band = "2GHz";
  else if (f >= 2412 && f <= 2472)
    ch = static_cast<int>(f - 2407) / 5, band = "2GHz";
  else if (f >= 5955 && f <= 7115)
    ch = static_cast<int>(f - 5950) / 5, band = "6GHz";
  else if (f >= 5000 && f < 5925)
    ch = static_cast<int>(f - 5000) / 5, band = "5GHz";
  if (!band) return std::nullopt;
  std::string text = std::to_string(ch) + " (" + band;
  if (width) text += ", " + std::to_string(width) + "MHz";
  return text + ")";
}

std::optional<WifiLink> joined_wifi() {
  Nl80211 nl;
  if (!nl.open() || !nl.available()) return std::nullopt;

  std::optional<WifiLink> found;
  // A failed dump leaves what it found: no joined network, or fewer facts.
  (void)nl.dump(NL80211_CMD_GET_INTERFACE, 0, [&](nlattr** tb) {
    // The first interface that reports an SSID is kept; later ones are passed over.
    if (found || !tb[NL80211_ATTR_IFINDEX] || !tb[NL80211_ATTR_SSID]) return;
    WifiLink w;
    char name[IF_NAMESIZE] = {};
    std::uint32_t idx = nla_get_u32(tb[NL80211_ATTR_IFINDEX]);
    if (if_indextoname(idx, name)) w.device = name;
    // An SSID is raw bytes without a terminator, so its length must come from the attribute.
    w.ssid = std::string(static_cast<const char*>(nla_data(tb[NL80211_ATTR_SSID])),
                         static_cast<std::size_t>(nla_len(tb[NL80211_ATTR_SSID])));
    if (tb[NL80211_ATTR_WIPHY_FREQ]) {
      std::uint32_t width =
          tb[NL80211_ATTR_CHANNEL_WIDTH] ? width_mhz(nla_get_u32(tb[NL80211_ATTR_CHANNEL_WIDTH])) : 0;
      w.channel = channel_text(nla_get_u32(tb[NL80211_ATTR_WIPHY_FREQ]), width);
    }
    found = w;
  });
  if (!found) return std::nullopt;
  int ifindex = static_cast<int>(if_nametoindex(found->device.c_str()));
  // Without an index the interface facts are returned alone. Index 0 would make dump leave out its
  // interface filter.
  if (ifindex <= 0) return found;

  (void)nl.dump(NL80211_CMD_GET_STATION, static_cast<std::uint32_t>(ifindex), [&](nlattr** tb) {
    nlattr* si[NL80211_STA_INFO_MAX + 1] = {};
    if (!tb[NL80211_ATTR_STA_INFO] ||
        nla_parse_nested(si, NL80211_STA_INFO_MAX, tb[NL80211_ATTR_STA_INFO], nullptr))
      return;
    // The signal is a signed dBm value carried in an unsigned byte: 196 reads as -60.
    if (si[NL80211_STA_INFO_SIGNAL])
      found->rssi = static_cast<std::int8_t>(nla_get_u8(si[NL80211_STA_INFO_SIGNAL]));
    if (si[NL80211_STA_INFO_TX_BITRATE]) read_rate(si[NL80211_STA_INFO_TX_BITRATE], *found);
  });
  (void)nl.dump(NL80211_CMD_GET_SURVEY, static_cast<std::uint32_t>(ifindex), [&](nlattr** tb) {
    nlattr* sv[NL80211_SURVEY_INFO_MAX + 1] = {};
    if (!tb[NL80211_ATTR_SURVEY_INFO] ||
        nla_parse_nested(sv, NL80211_SURVEY_INFO_MAX, tb[NL80211_ATTR_SURVEY_INFO], nullptr))
      return;
    // A survey can report several channels; noise is taken from the one in use.
    if (sv[NL80211_SURVEY_INFO_IN_USE] && sv[NL80211_SURVEY_INFO_NOISE])
      found->noise = static_cast<std::int8_t>(nla_get_u8(sv[NL80211_SURVEY_INFO_NOISE]));
  });
  return found;
}

}  // namespace vx::platform
