/*
 * Builds a throwaway sysfs tree, runs the port enumeration over it and compares the resulting JSON
 * with entries written out by hand. FakeSys writes the tree, enumerate_serial_ports reads it from
 * its root, and serial_port_entries orders and labels what was found. One test feeds
 * serial_port_entries directly and needs no tree; another points the enumeration at a root that
 * does not exist.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "serial/ports.hpp"
#include "serial/ports_json.hpp"
#include "testkit/testkit.hpp"

using namespace vx;
namespace fs = std::filesystem;

namespace {

// A small sysfs: class/tty entries whose `device` links lead into devices/.
struct FakeSys {
  FakeSys() : root(testkit::make_temp_dir("vx-sysfs")) {}
  // remove_all deletes the `device` links themselves and does not follow them.
  ~FakeSys() { fs::remove_all(root); }
  void attr(const fs::path& dir, const std::string& name, const std::string& value) {
    // Makes the directory when it is missing, so attributes can be written before or after the tty
    // that leads to them.
    fs::create_directories(root / dir);
    std::ofstream(root / dir / name) << value << "\n";
  }
  void tty(const std::string& name, const std::string& device_dir) {
    fs::create_directories(root / "class/tty" / name);
    fs::create_directories(root / device_dir);
    // An empty device_dir leaves the entry without a `device` link, as the virtual console below
    // needs.
    if (!device_dir.empty())
      fs::create_directory_symlink(root / device_dir, root / "class/tty" / name / "device");
  }
  fs::path root;
};

}  // namespace

TEST(SerialPorts, KindsLabelsAndOrder) {
  FakeSys sys;
  const std::string usb = "devices/pci0000:00/0000:00:14.0/usb1/1-1";
  // The link ends two levels below the directory that holds idVendor and the names, and ttyACM0's
  // ends one level below, so the lookup has to climb from the link's target.
  sys.tty("ttyUSB0", usb + "/1-1:1.0/ttyUSB0");
  sys.attr(usb, "idVendor", "0403");
  sys.attr(usb, "idProduct", "6001");
  // The stray spaces here and in the product must be trimmed: the label wanted is "FTDI FT232R USB
  // UART", with single spaces.
  sys.attr(usb, "manufacturer", "FTDI ");
  sys.attr(usb, "product", " FT232R USB UART");
  const std::string bare = "devices/pci0000:00/0000:00:14.0/usb1/1-2";
  sys.tty("ttyACM0", bare + "/1-2:1.0");
  sys.attr(bare, "idVendor", "0403");
  sys.attr(bare, "idProduct", "6001");
  const std::string only = "devices/pci0000:00/0000:00:14.0/usb1/1-3";
  sys.tty("ttyUSB1", only + "/1-3:1.0/ttyUSB1");
  sys.attr(only, "idVendor", "10c4");
  sys.attr(only, "idProduct", "ea60");
  sys.attr(only, "product", "CP2102 Bridge");
  sys.tty("ttyS4", "devices/pci0000:00/0000:00:16.3");
  sys.tty("ttyS0", "devices/platform/serial8250");
  // ttyS0 and ttyS1 link to the same device, so the type alone decides that the first is listed
  // and the second dropped.
  sys.attr("class/tty/ttyS0", "type", "4");
  sys.tty("ttyS1", "devices/platform/serial8250");
  sys.attr("class/tty/ttyS1", "type", "0");  // no UART behind it
  sys.tty("rfcomm0", "devices/virtual/bluetooth/hci0/rfcomm0");
  sys.tty("tty1", "");  // a virtual console: no device

  auto found = enumerate_serial_ports(sys.root, "/dev");
  ASSERT_TRUE(found) << found.error().text;
  Json got = serial_port_entries(*found);
  Json want = Json::array({
      {{"path", "/dev/rfcomm0"}, {"kind", "bluetooth"}, {"label", "/dev/rfcomm0 — Bluetooth"}},
      {{"path", "/dev/ttyACM0"}, {"kind", "usb"}, {"label", "/dev/ttyACM0 — USB 0403:6001"}},
      {{"path", "/dev/ttyS0"}, {"kind", "unknown"}, {"label", "/dev/ttyS0"}},
      {{"path", "/dev/ttyS4"}, {"kind", "pci"}, {"label", "/dev/ttyS4 — PCI"}},
      {{"path", "/dev/ttyUSB0"}, {"kind", "usb"}, {"label", "/dev/ttyUSB0 — FTDI FT232R USB UART"}},
      {{"path", "/dev/ttyUSB1"}, {"kind", "usb"}, {"label", "/dev/ttyUSB1 — CP2102 Bridge"}},
  });
  EXPECT_EQ(got, want) << got.dump(1);
}

TEST(SerialPorts, ByteOrderAndStableTies) {
  // Paths compare by byte, so 'B' (0x42) comes before 'a' (0x61), and "/dev/cu" before the longer
  // paths it begins. The two equal paths keep their input order, PCI first, although sorting by
  // label would put Bluetooth first.
  std::vector<SerialPortInfo> ports = {
      {"/dev/cu.a", "unknown"}, {"/dev/cu.B", "pci"}, {"/dev/cu.B", "bluetooth"}, {"/dev/cu", "unknown"}};
  Json got = serial_port_entries(ports);
  std::vector<std::string> order;
  for (auto& e : got) order.push_back(e["label"]);
  EXPECT_EQ(order,
            (std::vector<std::string>{"/dev/cu", "/dev/cu.B — PCI", "/dev/cu.B — Bluetooth", "/dev/cu.a"}));
}

TEST(SerialPorts, MissingTreeIsAnError) {
  auto found = enumerate_serial_ports("/nonexistent-sys", "/dev");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().code, ENOENT);
  // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of the text open.
  EXPECT_EQ(found.error().text.rfind("Could not enumerate serial ports: ", 0), 0u) << found.error().text;
}
