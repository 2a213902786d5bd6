/*
 * Lays out a small sysfs tree in which each device directory names its bus through a `subsystem`
 * link, then compares the JSON port list with the one expected. The enumeration is given the
 * class/tty directory itself and reports failure by throwing. Directories come first in every
 * setup: device() or tty() must have made one before attr() writes into it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/testkit.hpp"
#include "serial/serial_list.hpp"

using namespace vx;
namespace fs = std::filesystem;

namespace {

// A small sysfs look-alike: devices with subsystem links, ttys pointing at them.
class SysfsTree {
 public:
  SysfsTree() : root_(testkit::make_temp_dir("vx-sysfs")) {
    fs::create_directories(root_ / "class/tty");
    for (const char* bus : {"usb", "pci", "platform", "bluetooth"}) fs::create_directories(root_ / "bus" / bus);
  }
  ~SysfsTree() { fs::remove_all(root_); }
  fs::path device(const std::string& rel, const std::string& bus) {
    fs::path d = root_ / "devices" / rel;
    fs::create_directories(d);
    // The link may dangle: "usb-serial" has no directory under bus/, so only the name at its end
    // can be read. Making the same device twice throws, because the link already exists.
    fs::create_directory_symlink(root_ / "bus" / bus, d / "subsystem");
    return d;
  }
  void attr(const fs::path& dir, const std::string& name, const std::string& value) {
    // A stream that cannot open its file fails silently here, so a missing directory would show up
    // only as a wrong label or kind later.
    std::ofstream(dir / name) << value << "\n";
  }
  void tty(const std::string& name, const fs::path& dev) {
    fs::create_directories(root_ / "class/tty" / name);
    if (!dev.empty()) fs::create_directory_symlink(dev, root_ / "class/tty" / name / "device");
  }
  std::string tty_dir() const { return (root_ / "class/tty").string(); }
  fs::path root_;
};

}  // namespace

TEST(SerialList, LabelsKindsAndOrder) {
  SysfsTree t;
  auto pci = t.device("pci0000:00", "pci");
  auto ftdi = t.device("pci0000:00/usb1/1-1", "usb");
  t.attr(ftdi, "idVendor", "0403");
  t.attr(ftdi, "idProduct", "6001");
  t.attr(ftdi, "manufacturer", "FTDI ");
  t.attr(ftdi, "product", " FT232R USB UART");
  // The tty points two levels below 1-1, where the ids and names are, and its own bus is
  // "usb-serial", so the USB kind has to come from a parent directory.
  t.tty("ttyUSB0", t.device("pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0", "usb-serial"));
  auto bare = t.device("pci0000:00/usb1/1-2", "usb");
  t.attr(bare, "idVendor", "0403");
  t.attr(bare, "idProduct", "6001");
  t.tty("ttyUSB1", t.device("pci0000:00/usb1/1-2/1-2:1.0/ttyUSB1", "usb-serial"));
  t.tty("ttyS4", t.device("pci0000:00/0000:00:16.3", "pci"));
  (void)pci;
  auto legacy = t.device("platform/serial8250", "platform");
  t.tty("ttyS0", legacy);
  t.attr(t.root_ / "class/tty/ttyS0", "type", "0");  // no UART behind it
  // This one is on the platform bus too but has no type file, and it stays in the list as unknown.
  t.tty("ttyAMA0", t.device("platform/uart0", "platform"));
  // Neither rfcomm0 nor tty1 has a device, yet the first is expected as Bluetooth and the second
  // not at all: only the name tells them apart.
  t.tty("rfcomm0", {});
  t.tty("tty1", {});  // virtual console: no device

  auto entries = serial_port_entries(enumerate_serial_ports(t.tty_dir(), "/dev"));
  Json want = Json::parse(R"([
    {"path":"/dev/rfcomm0","kind":"bluetooth","label":"/dev/rfcomm0 — Bluetooth"},
    {"path":"/dev/ttyAMA0","kind":"unknown","label":"/dev/ttyAMA0"},
    {"path":"/dev/ttyS4","kind":"pci","label":"/dev/ttyS4 — PCI"},
    {"path":"/dev/ttyUSB0","kind":"usb","label":"/dev/ttyUSB0 — FTDI FT232R USB UART"},
    {"path":"/dev/ttyUSB1","kind":"usb","label":"/dev/ttyUSB1 — USB 0403:6001"}
  ])");
  EXPECT_EQ(entries, want) << entries.dump(2);
}

TEST(SerialList, ByteOrderAndOneNameOnly) {
  // With an empty manufacturer the label is the product alone, without a leading space, and the
  // ids stay out of it. The input order a, b comes out as b, a, since 'B' is 0x42 and 'a' is 0x61.
  SerialPortInfo a{"/dev/cu.a", SerialKind::Usb, 0x1a86, 0x7523, "", "USB Serial"};
  SerialPortInfo b{"/dev/cu.B", SerialKind::Unknown};
  auto entries = serial_port_entries({a, b});
  EXPECT_EQ(entries[0]["path"], "/dev/cu.B");
  EXPECT_EQ(entries[1]["label"], "/dev/cu.a — USB Serial");
}

TEST(SerialList, UnreadableTreeIsAnError) {
  EXPECT_THROW(enumerate_serial_ports("/nonexistent/vx", "/dev"), std::runtime_error);
}
