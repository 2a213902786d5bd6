// A real scan over simulated radios: hostapd serves a network from one
// namespace, the command host scans from another. Needs the kernel's
// mac80211_hwsim module, hostapd and iw; skipped where any is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "testkit/testkit_host.hpp"
#include "util/text.hpp"

using namespace vx;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Takes the radio names from sysfs. The iterator gets an error_code, so a missing directory, as on
// a machine with no wireless driver loaded, gives an empty set instead of an exception.
std::set<std::string> phys() {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/sys/class/ieee80211", ec))
    out.insert(e.path().filename().string());
  return out;
}

}  // namespace

TEST(WifiHwsim, ScanSeesTheSimulatedNetwork) {
  if (!testkit::can_use_netns()) GTEST_SKIP() << "needs root";
  if (!testkit::sh("modprobe -n mac80211_hwsim").success())
    GTEST_SKIP()
        << "this kernel offers no mac80211_hwsim module, so there are no simulated radios to scan with";
  if (find_program_in("hostapd", program_path_from_environment().folders).empty() ||
      find_program_in("iw", program_path_from_environment().folders).empty())
    GTEST_SKIP() << "hostapd and iw are not installed; this test needs both";
  // Radios the machine already has must stay where they are. With {phy0} before the load and
  // {phy0, phy1, phy2} after it, only phy1 and phy2 are moved into the namespaces.
  auto before = phys();
  ASSERT_TRUE(testkit::sh("modprobe mac80211_hwsim radios=2").success());
  std::vector<std::string> added;
  for (const auto& p : phys())
    if (!before.count(p)) added.push_back(p);
  // Stands before the size check because a failed ASSERT returns from the test body, and the
  // destructor then still unloads the module. The namespaces belong to the inner block, so they
  // are gone by that time.
  struct Unload {
    ~Unload() { testkit::sh("rmmod mac80211_hwsim"); }
  } unload;
  ASSERT_EQ(added.size(), 2u);

  std::string dir = testkit::make_temp_dir("vx-hwsim");
  {
    testkit::NetNs ap("vx-wap"), sta("vx-wsta");
    testkit::must("iw phy " + added[0] + " set netns name " + ap.name());
    testkit::must("iw phy " + added[1] + " set netns name " + sta.name());
    // trim drops the line break that ls leaves; it would otherwise end up inside the hostapd
    // setting and the ip command.
    std::string ap_if = trim(ap.run("ls /sys/class/ieee80211/" + added[0] + "/device/net | head -1").out);
    std::string sta_if = trim(sta.run("ls /sys/class/ieee80211/" + added[1] + "/device/net | head -1").out);
    ASSERT_FALSE(ap_if.empty());
    ASSERT_FALSE(sta_if.empty());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before hostapd reads it.
    std::ofstream(dir + "/hostapd.conf")
        << "interface=" << ap_if << "\ndriver=nl80211\nssid=vx-hwsim\nhw_mode=g\nchannel=6\nieee80211n=1\n";
    std::vector<std::string> argv = ap.exec_prefix();
    argv.insert(argv.end(), {"hostapd", dir + "/hostapd.conf"});
    auto hostapd = testkit::start(argv, SpawnOptions{Stdio::Null, Stdio::Null, Stdio::Null, {}});
    ASSERT_TRUE(hostapd);
    sta.must("ip link set " + sta_if + " up");

    testkit::CmdHost host(sta.exec_prefix());
    Json found;
    // The access point may not be on the air at the first scan, so an answer without its row is
    // tried again, up to ten times. An answer that is an error ends the test at once.
    for (int attempt = 0; attempt < 10 && found.is_null(); ++attempt) {
      auto a = host.call("wifi_scan", Json::object(), 30s);
      ASSERT_TRUE(a.ok) << a.error;
      for (const auto& row : a.value)
        if (row["ssid"] == "vx-hwsim") found = row;
    }
    // Comes before the check of the result, since a failing ASSERT would return without reaching
    // it.
    hostapd->kill_and_reap();
    ASSERT_FALSE(found.is_null()) << "the simulated network was never seen";
    EXPECT_EQ(found["channel"], "6 (2GHz, 20MHz)");
    EXPECT_EQ(found["band"], "2.4 GHz");
    EXPECT_EQ(found["security"], "None");
  }
  fs::remove_all(dir);
}
